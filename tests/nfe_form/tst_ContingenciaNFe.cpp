// The contingency of "F3 · Transmitir" against the fake SEFAZ with a status per authoriser: the
// operator's choice, the motive, the new number of an unanswered note, the offline issue with
// its DANFE, the later send of a note issued offline and its way back to open.

#include "CatalogoPdfDeTeste.h"
#include "EnvioDeTeste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kalvo;

namespace {

// Decodes as UTF-8 because many of the expected texts have accents; QLatin1String would garble a
// word like "não".
QString T(const char* s)
{
    return QString::fromUtf8(s);
}

// The values are positions in the full button list: Aguardar 0, Enviar normal 1, FS-DA 2, EPEC 3,
// SVC 4. Keep the order in step with the dialog, since escolha picks a button with them and Padrao
// is compared to them.
enum Botao { kAguardar, kNormal, kFSDA, kEPEC, kSVC };

// Tests set the fake SEFAZ's answers first (status per authoriser, autorizacao, consulta, epec)
// and the operator's choice in escolha, then call Transmitir(). The outcome is read from the row
// of note 50, which starts open as number 15, from the messages in vistos, from the DANFEs in
// previas and from the requests counted by Pedidos(). The settings stay in force until changed, so
// a second Transmitir() runs under whatever the first left.
class ContingenciaNFe : public teste::EnvioNFe {
protected:
    void SetUp() override
    {
        EnvioNFe::SetUp();
        comContingencia = true;
        // The clock is a variable, so a test can move time forward without waiting.
        agora = QDateTime::currentDateTime();
    }
    // A normal send that got no answer, not even to the query: the note keeps its key.
    QString SemResposta()
    {
        // 0 stands for no answer, here both to the send and to the query that follows it.
        autorizacao = 0;
        consulta = 0;
        Transmitir();
        // From here SEFAZ answers again: 100 authorises, and 217 says that the key isn't in its
        // database.
        autorizacao = 100;
        consulta = 217;
        // Clears the messages so the caller's checks see only those of its own sends.
        vistos.clear();
        return campoNota("CHAVE");
    }
    // SEFAZ SP down and the note issued with its EPEC registered.
    void EmitirEPEC()
    {
        status[T("SP")] = 108;
        escolha = kEPEC;
        Transmitir();
        // Situation 7 is a note issued in contingency. A failed ASSERT leaves only this helper,
        // and the calling test carries on.
        ASSERT_EQ(campoNota("SITUACAO").trimmed(), T("7")) << Vistos().toStdString();
        // SP stays down and escolha stays on EPEC after this; a test that wants SEFAZ back must
        // set status itself.
        vistos.clear();
        previas.clear();
    }
    int Pendentes(const char* situacao)
    {
        // 'P' rows still wait to be settled; 'I' rows have been voided at SEFAZ.
        return ler(T("select count(*) from NFE_NUMERO_PENDENTE where SITUACAO = '%1'").arg(QLatin1String(situacao)))
            .comoInteiro();
    }
    // A key of this note in the given emission type.
    static QString Chave(QChar tpEmis)
    {
        // 32 digits up to the padding of the number, 2 for number 15, 1 for the emission type and
        // 9 for the rest make 44. The type thus falls at index 34, where the tests read it.
        return T("35261211222333000181550010000000") + T("15") + tpEmis + T("123456780");
    }
};

// Which buttons appear depends on the state and on its SVC: EPEC only where the state accepts it,
// the SVC only when its own status is 107. A missing button is explained in the details.
TEST_F(ContingenciaNFe, ChoiceWhenSefazIsDown)
{
    struct Caso {
        const char* uf;
        const char* svc;
        int statusSvc;
        QStringList botoes;
        const char* linha;
    };
    // These three are offered in all the cases below.
    const QStringList base{T("Aguardar"), T("Enviar normal"), T("FS-DA")};
    const Caso casos[] = {
        {"SP", "SVC-AN", 108, base + QStringList{T("EPEC")},
         "SVC-AN: fora de uso agora -- a Sefaz SP não a ativou (108"},
        {"PR", "SVC-RS", 108, base, "EPEC: a Sefaz PR não aceita EPEC (Ajuste SINIEF 25/2026)."},
        {"SP", "SVC-AN", 107, base + QStringList{T("EPEC"), T("SVC-AN")},
         "SVC-AN: a Sefaz Virtual de Contingência autoriza a nota AGORA. DANFE em"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.svc);
        exec(T("update EMPRESA set UF = '%1' where CODIGO = 1").arg(QLatin1String(c.uf)));
        releConfiguracao();
        // The state is changed in the table, in the configuration read from it and in the
        // component, so that all of them agree.
        amb.kv.Configuracoes().WebServices().SetUF(QLatin1String(c.uf));
        // The whole map is replaced, so no status from the previous case lingers.
        status = {{QLatin1String(c.uf), 108}, {QLatin1String(c.svc), c.statusSvc}};
        vistos.clear();
        Transmitir();
        EXPECT_EQ(botoes, c.botoes);
        // The last button is the default: EPEC in the first case, FS-DA in the second, SVC-AN in
        // the third.
        EXPECT_EQ(ultimaEscolha.Padrao, c.botoes.size() - 1);
        EXPECT_TRUE(ultimaEscolha.Detalhes.join(u'\n').contains(QString::fromUtf8(c.linha)))
            << ultimaEscolha.Detalhes.join(u'\n').toStdString();
        // back() on an empty list is undefined, hence ASSERT before it.
        ASSERT_FALSE(comTitulo(T("Sefaz %1 fora do ar").arg(QLatin1String(c.uf))).empty()) << Vistos().toStdString();
        EXPECT_TRUE(comTitulo(T("Sefaz %1 fora do ar").arg(QLatin1String(c.uf)))
                        .back()
                        .texto.endsWith(T("\r\n\r\nComo emitir a NF-e número 15?")));
        // Closed without a choice: nothing moves.
        EXPECT_EQ(Pedidos(QLatin1String(c.uf), T("NfeAutorizacao")), 0);
        EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
        EXPECT_TRUE(campoNota("CHAVE").isEmpty());
    }
}

TEST_F(ContingenciaNFe, SilentSefazIsDown)
{
    // -1 is a service that doesn't answer its status query, which counts as being down just like a
    // 108.
    status = {{T("SP"), -1}, {T("SVC-AN"), -1}};
    Transmitir();
    ASSERT_FALSE(comTitulo(T("Sefaz SP fora do ar")).empty()) << Vistos().toStdString();
    EXPECT_TRUE(comTitulo(T("Sefaz SP fora do ar")).back().texto.contains(T("(sem resposta: Connection Time Out)")));
    EXPECT_EQ(Pedidos(T("SP"), T("NfeAutorizacao")), 0);
}

TEST_F(ContingenciaNFe, UnansweredNormalKeyGoesAgainAsItWas)
{
    const QString chaveAntiga = SemResposta();
    ASSERT_EQ(chaveAntiga.size(), 44);
    escolha = kNormal;
    Transmitir();
    ASSERT_FALSE(comTitulo(T("Sefaz SP sem resposta")).empty()) << Vistos().toStdString();
    // The default here is the normal send and not the last button: the number may already be at
    // SEFAZ, and sending the same key again can't make a second note.
    EXPECT_EQ(ultimaEscolha.Padrao, int(kNormal));
    EXPECT_TRUE(ultimaEscolha.Nota.startsWith(T("Este número já foi enviado sem resposta")));
    EXPECT_TRUE(comTitulo(T("Contingência EPEC")).empty()); // no motive asked
    EXPECT_EQ(chave, chaveAntiga);
    EXPECT_EQ(campoNota("NUMERO"), T("15"));
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2"));
    // The number didn't change, so none is left to settle.
    EXPECT_EQ(Pendentes("P"), 0);
}

TEST_F(ContingenciaNFe, UnansweredNoteIssuedByEPECTakesANewNumber)
{
    const QString chaveAntiga = SemResposta();
    status[T("SP")] = 108;
    // EPEC changes the emission type, which is part of the key. The note would get another key for
    // a number SEFAZ may already hold, so it takes number 16 and 15 goes to the pending table with
    // its old key.
    escolha = kEPEC;
    Transmitir();
    EXPECT_EQ(campoNota("NUMERO"), T("16")) << Vistos().toStdString();
    EXPECT_EQ(ler(T("select CHAVE from NFE_NUMERO_PENDENTE where NUMERO = 15 and SITUACAO = 'P'")).comoTexto(),
              chaveAntiga);
    EXPECT_FALSE(comTitulo(T("Número novo")).empty());
    const QString chaveNova = campoNota("CHAVE");
    EXPECT_EQ(chaveEpec, chaveNova);
    // Nine digits from index 25 hold the number, and index 34 the emission type, 4 for EPEC.
    EXPECT_EQ(chaveNova.mid(25, 9), T("000000016"));
    EXPECT_EQ(chaveNova.at(34), u'4');
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));
    EXPECT_EQ(campoNota("EPEC_PROTOCOLO"), protocoloEpec);
    ASSERT_EQ(previas.size(), 1u);
    // The contingency DANFE comes out in two copies, with the EPEC protocol printed on it.
    EXPECT_EQ(previas[0].copias, 2);
    EXPECT_TRUE(previas[0].textos.join(u'\n').contains(protocoloEpec));
    EXPECT_FALSE(comTitulo(T("NF-e em contingência")).empty());
    EXPECT_EQ(numNfe, T("16"));
}

TEST_F(ContingenciaNFe, NoFreeNumberSendsNothing)
{
    SemResposta();
    exec(T("update or insert into CONTADOR_FISCAL (FKEMPRESA, MODELO, SERIE, ULTIMO_NUMERO) values (1, '55', '1', 15) "
           "matching (FKEMPRESA, MODELO, SERIE)"));
    // The counter says 15 and notes 16 to 35 are taken, so the search for a free number gives up
    // and reports a counter that is behind.
    for (int n = 16; n < 36; ++n)
        nota(100 + n, n);
    status[T("SP")] = 108;
    escolha = kEPEC;
    Transmitir();
    ASSERT_FALSE(comTitulo(T("Contingência")).empty()) << Vistos().toStdString();
    EXPECT_TRUE(comTitulo(T("Contingência")).back().texto.startsWith(T("O contador de NF-e da série 1 está atrás")));
    EXPECT_EQ(campoNota("NUMERO"), T("15"));
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    // The switch of number comes before the EPEC, so a failure there means that nothing was sent.
    EXPECT_TRUE(chaveEpec.isEmpty());
    EXPECT_EQ(Pendentes("P"), 0);
}

TEST_F(ContingenciaNFe, NewNumberThatNeverReachedTheNoteIsLoggedAsBurnt)
{
    SemResposta();
    exec(T("create exception E_PENDENTE 'pendente recusado'"));
    // Refuses the pending row, which makes the change of number fail after 16 has been drawn from
    // the counter.
    exec(T("create trigger T_PENDENTE for NFE_NUMERO_PENDENTE before insert as begin exception E_PENDENTE; end"));
    status[T("SP")] = 108;
    escolha = kEPEC;
    Transmitir();
    ASSERT_FALSE(comTitulo(T("Contingência")).empty()) << Vistos().toStdString();
    EXPECT_TRUE(comTitulo(T("Contingência")).back().texto.startsWith(T("Não foi possível trocar o número")));
    // No note carries 16 now, and the log line is what tells someone to void it at SEFAZ.
    EXPECT_EQ(teste::LinhasDoLog(T("Fiscal"), T("numero 16 serie 1 - a troca de numero da nota nao foi gravada; "
                                                "pendente de inutilizacao na Sefaz")),
              1);
    EXPECT_EQ(campoNota("NUMERO"), T("15"));
    EXPECT_TRUE(chaveEpec.isEmpty());
}

TEST_F(ContingenciaNFe, EPECMovesAnOldNoteToTodayAndNeedsAFullMotive)
{
    // A note from yesterday with no motive, so both the dates and the motive have to be supplied
    // during the send.
    exec(T("update NFE_MASTER set DATA_EMISSAO = current_date - 1, DATA_SAIDA = current_date - 1, "
           "MOTIVO_CONTIGENCIA = NULL where CODIGO = 50"));
    // Loads the changed row into the editor, which would otherwise go on with the values it had
    // read before.
    reabrir();
    status[T("SP")] = 108;
    escolha = kEPEC;
    motivoDigitado = T("Sefaz SP fora do ar desde cedo");
    Transmitir();
    // The prompt's own validator is called directly, to try lengths the operator didn't type.
    ASSERT_TRUE(pedido.Validar);
    TEstadoMotivo e;
    pedido.Validar(T("12345678901234"), e);
    EXPECT_FALSE(e.Libera);
    // SEFAZ wants at least 15 characters: 14 typed lack 1 (singular text), 13 lack 2 (plural
    // text).
    EXPECT_EQ(e.Texto, T("Falta 1 caractere para a Sefaz aceitar."));
    pedido.Validar(T("1234567890123"), e);
    EXPECT_EQ(e.Texto, T("Faltam 2 caracteres para a Sefaz aceitar."));
    EXPECT_EQ(pedido.TamanhoMaximo, 100);
    EXPECT_TRUE(pedido.Nota.startsWith(T("NF-e número 15 - ")));

    // Today's date comes from the database and in its own text form, so it compares with the
    // stored columns as they are.
    const QString hoje = ler(T("select current_date from RDB$DATABASE")).comoTexto();
    EXPECT_EQ(campoNota("DATA_EMISSAO"), hoje);
    EXPECT_EQ(campoNota("DATA_SAIDA"), hoje);
    EXPECT_EQ(campoNota("MOTIVO_CONTIGENCIA"), motivoDigitado);
    EXPECT_FALSE(campoNota("DH_CONTINGENCIA").isEmpty());
    EXPECT_TRUE(campoNota("XML").contains(T("<xJust>Sefaz SP fora do ar desde cedo</xJust>")));
}

TEST_F(ContingenciaNFe, EPECRefusedLeavesTheNoteOpenAndUnprinted)
{
    status[T("SP")] = 108;
    escolha = kEPEC;
    // An answer that refuses the event, unlike 0, leaves no doubt: the note can stay open.
    epec = 489;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_TRUE(previas.empty());
    ASSERT_FALSE(comTitulo(T("EPEC não registrado")).empty()) << Vistos().toStdString();
    EXPECT_TRUE(comTitulo(T("EPEC não registrado")).back().texto.contains(T("A NF-e 15 continua ABERTA")));
    EXPECT_TRUE(detalhes[T("EPEC não registrado")].value(0).startsWith(T("cStat 489 - ")));
}

// In both cases the EPEC may exist at SEFAZ while the note has no protocol. The note must stay
// issued, unprinted and marked as unanswered, and the next send must repeat the same key.
TEST_F(ContingenciaNFe, EPECWithoutItsRegistrationIsSentAgain)
{
    struct Caso {
        const char* nome;
        int epec;
        bool gatilho; // storing the registration fails
    };
    for (const Caso c : {Caso{"sem resposta", 0, false}, Caso{"registro nao gravado", 136, true}}) {
        SCOPED_TRACE(c.nome);
        // The cases share note 50, so each begins by making it open and unsent again.
        exec(T("update NFE_MASTER set SITUACAO = '1', CHAVE = NULL, XML = NULL, ENVIO_SEM_RESPOSTA = NULL, "
               "EPEC_PROTOCOLO = NULL where CODIGO = 50"));
        reabrir();
        if (c.gatilho) {
            exec(T("create exception E_EPEC 'registro recusado'"));
            // Fires only when a protocol is being stored, so the other updates of the note still
            // pass.
            exec(T("create or alter trigger T_EPEC for NFE_MASTER before update as begin "
                   "if (new.EPEC_PROTOCOLO is not null) then exception E_EPEC; end"));
        }
        status[T("SP")] = 108;
        escolha = kEPEC;
        epec = c.epec;
        vistos.clear();
        previas.clear();
        Transmitir();
        EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));
        EXPECT_TRUE(previas.empty());
        EXPECT_FALSE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
        EXPECT_TRUE(campoNota("EPEC_PROTOCOLO").isEmpty());
        EXPECT_FALSE(comTitulo(T("EPEC sem o número do registro")).empty()) << Vistos().toStdString();

        // SEFAZ still down: the next send registers the EPEC of the same key.
        if (c.gatilho)
            exec(T("drop trigger T_EPEC"));
        const QString chaveDaNota = campoNota("CHAVE");
        // Requests add up over the cases, so only the difference counts.
        const int antes = Pedidos(T("AN"), T("RecepcaoEvento"));
        // 136 is the answer for an event registered without its NF-e, the usual one for an EPEC,
        // whose note comes later.
        epec = 136;
        Transmitir();
        EXPECT_EQ(Pedidos(T("AN"), T("RecepcaoEvento")), antes + 1);
        // A new key would leave the first EPEC without a note.
        EXPECT_EQ(chaveEpec, chaveDaNota);
        EXPECT_EQ(campoNota("EPEC_PROTOCOLO"), protocoloEpec);
        EXPECT_TRUE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
        EXPECT_EQ(previas.size(), 1u);
        EXPECT_FALSE(comTitulo(T("EPEC registrado")).empty()) << Vistos().toStdString();
    }
}

TEST_F(ContingenciaNFe, SecurityPaperPrintsTwoCopiesOnThePrinter)
{
    QTemporaryDir pasta;
    auto catalogo = std::make_shared<teste::CatalogoPdfDeTeste>();
    // The catalogue prints to a file named after the printer in this folder, which is how
    // Laser.pdf shows that the job reached the printer.
    catalogo->pasta = pasta.path() + u'/';
    danfe.SetCatalogo(catalogo);
    danfe.Impressora = T("Laser");
    danfe.MostraPreview = false;
    // Zero copies configured, yet two are printed: security paper sets its own minimum.
    exec(T("update VENDAS_PARAMETROS set NCOPIAS = 0 where EMPRESA = 1"));
    releConfiguracao();
    status[T("SP")] = 108;
    escolha = kFSDA;
    Transmitir();
    EXPECT_FALSE(comTitulo(T("Formulário de segurança")).empty()) << Vistos().toStdString();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));
    // Emission type 5 is FS-DA.
    EXPECT_EQ(campoNota("CHAVE").at(34), u'5');
    EXPECT_TRUE(QFile::exists(pasta.filePath(T("Laser.pdf"))));
    EXPECT_EQ(danfe.NumCopias(), 2);

    // "Voltar" on the paper question issues nothing.
    exec(T("update NFE_MASTER set SITUACAO = '1', CHAVE = NULL, XML = NULL where CODIGO = 50"));
    // The note was issued above, so it is opened again before the second question.
    reabrir();
    recusar << T("Formulário de segurança");
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
}

// A computer with no printer at all hears so, and where to set one, before any paper question;
// nothing is issued.
TEST_F(ContingenciaNFe, SecurityPaperWithoutAPrinterIsNotAsked)
{
    auto catalogo = std::make_shared<teste::CatalogoPdfDeTeste>();
    catalogo->instaladas.clear();
    danfe.SetCatalogo(catalogo);
    danfe.Impressora.clear();
    danfe.MostraPreview = false;
    status[T("SP")] = 108;
    escolha = kFSDA;
    Transmitir();
    const auto sem = comTitulo(T("Sem impressora"));
    // The absence is told once, and the two checks below show that neither the paper nor the
    // motive was asked.
    ASSERT_EQ(sem.size(), 1u) << Vistos().toStdString();
    EXPECT_TRUE(sem[0].texto.startsWith(T("Nenhuma impressora configurada para este terminal. Escolha a impressora "
                                          "comum em Configurações > Central de Configurações > Este computador > "
                                          "Impressoras")))
        << sem[0].texto.toStdString();
    EXPECT_TRUE(comTitulo(T("Formulário de segurança")).empty()) << Vistos().toStdString();
    EXPECT_TRUE(comTitulo(T("Contingência FS-DA")).empty()) << Vistos().toStdString();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
    EXPECT_TRUE(campoNota("CHAVE").trimmed().isEmpty());

    // The computer's default queue is a printer too: the paper question comes.
    catalogo->instaladas = {T("Laser")};
    // danfe.Impressora is still empty, so the default queue alone is enough to get as far as the
    // paper question.
    catalogo->padrao = T("Laser");
    catalogo->pasta = QDir::tempPath() + u'/';
    // Declining the question keeps the note open; the test only needs to see that it was asked.
    recusar << T("Formulário de segurança");
    Transmitir();
    EXPECT_EQ(comTitulo(T("Formulário de segurança")).size(), 1u) << Vistos().toStdString();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
}

TEST_F(ContingenciaNFe, UnansweredSVCNoteGoesToTheSameSVC)
{
    status = {{T("SP"), 108}, {T("SVC-AN"), 107}};
    // The SVC button is at index 4 only because SP accepts EPEC and SVC-AN answers 107.
    escolha = kSVC;
    autorizacao = 0;
    consulta = 0;
    Transmitir();
    const QString chaveSvc = campoNota("CHAVE");
    ASSERT_EQ(chaveSvc.size(), 44) << Vistos().toStdString();
    // Emission type 6 is SVC-AN, so the key itself says where the note was sent.
    EXPECT_EQ(chaveSvc.at(34), u'6');
    EXPECT_FALSE(campoNota("ENVIO_SEM_RESPOSTA").isEmpty());
    // Counted now, so that the second send can be shown to add no question.
    const size_t escolhas = comTitulo(T("Sefaz SP fora do ar")).size();

    autorizacao = 100;
    consulta = 217;
    Transmitir();
    EXPECT_EQ(comTitulo(T("Sefaz SP fora do ar")).size(), escolhas); // not asked again
    // The unanswered send and its repetition, both to the SVC: any other route would need another
    // key.
    EXPECT_EQ(Pedidos(T("SVC-AN"), T("NfeAutorizacao")), 2);
    EXPECT_EQ(chave, chaveSvc);
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2"));
}

// A note left in contingency with a key that can't be sent is explained to the operator and opened
// again, ready for a new issue under the same number.
TEST_F(ContingenciaNFe, ContingencyNoteThatCannotGoBackToOpen)
{
    struct Caso {
        QChar tpEmis;
        const char* texto;
    };
    // Type 6 belongs to an SVC that is down again and never received the note; type 3 is one the
    // send doesn't handle.
    const Caso casos[] = {{u'6', "foi assinada para a SVC-AN e nunca chegou a ela"},
                          {u'3', "foi assinada com o tipo de emissão 3"}};
    status[T("SVC-AN")] = 108;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        exec(T("update NFE_MASTER set SITUACAO = '7', CHAVE = '%1', XML = '<NFe/>', DH_CONTINGENCIA = "
               "current_timestamp where CODIGO = 50")
                 .arg(Chave(c.tpEmis)));
        reabrir();
        vistos.clear();
        Transmitir();
        ASSERT_FALSE(comTitulo(T("Esta nota não se transmite como está")).empty()) << Vistos().toStdString();
        EXPECT_TRUE(comTitulo(T("Esta nota não se transmite como está")).back().texto.contains(T(c.texto)));
        EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("1"));
        // Key and contingency time go, as they belong to the dropped signature, but number 15
        // stays.
        EXPECT_TRUE(campoNota("CHAVE").isEmpty());
        EXPECT_TRUE(campoNota("DH_CONTINGENCIA").isEmpty());
        EXPECT_EQ(campoNota("NUMERO"), T("15"));
        // The reopened note is marked as needing to be saved.
        EXPECT_TRUE(editor->FPrecisaGravar);
        EXPECT_FALSE(comTitulo(T("Nota aberta")).empty());
    }
}

TEST_F(ContingenciaNFe, SefazBackAuthorisesAndSettlesThePendingNumbers)
{
    SemResposta();
    EmitirEPEC();
    // The unanswered number 15 was replaced by 16 when the EPEC was issued, and is the one waiting
    // here.
    ASSERT_EQ(Pendentes("P"), 1);
    // Registered more than ten minutes before the clock.
    agora = agora.addSecs(11 * 60);
    // The row is aged as well as the clock moved, so it is past the ten minutes by the database's
    // time too.
    exec(T("update NFE_NUMERO_PENDENTE set DATAHORA = dateadd(-11 minute to localtimestamp)"));
    status[T("SP")] = 107;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2")) << Vistos().toStdString();
    // SemResposta() left the query answering 217, so number 15 is unknown to SEFAZ and can be
    // voided.
    EXPECT_EQ(Pendentes("I"), 1);
    ASSERT_FALSE(comTitulo(T("Números da contingência")).empty()) << Vistos().toStdString();
    EXPECT_TRUE(comTitulo(T("Números da contingência"))
                    .back()
                    .texto.contains(T("NF-e 15 (serie 1): não constava na Sefaz e foi inutilizada.")));
}

TEST_F(ContingenciaNFe, RefusalsOfAContingencyNote)
{
    EmitirEPEC();
    status[T("SP")] = 107;
    autorizacao = 468; // the EPEC has not reached the state yet
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));
    // A 468 passes by itself, so it isn't recorded and the same XML can go again later.
    EXPECT_TRUE(campoNota("CONT_RECUSA").isEmpty());
    autorizacao = 225;
    Transmitir();
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));
    // 225 is a schema failure, which the same XML would meet again. It is recorded, and the next
    // send then offers to make the XML anew.
    EXPECT_EQ(campoNota("CONT_RECUSA"), T("225"));
}

TEST_F(ContingenciaNFe, RemadeXMLIsSentOnlyWhenTheDocumentIsTheSame)
{
    EmitirEPEC();
    // Puts the refusal in place directly, which makes the next send ask whether to remake the XML.
    exec(T("update NFE_MASTER set CONT_RECUSA = 225 where CODIGO = 50"));
    status[T("SP")] = 107;
    agora = agora.addSecs(2 * 3600); // re-made later, the document keeps its times

    // A total changed: nothing goes.
    exec(T("update NFE_DETALHE set QTD = 2, TOTAL = 20 where CODIGO = 500"));
    // Item and header change together, so the remade document is consistent and differs only in
    // its amounts.
    exec(T("update NFE_MASTER set SUBTOTAL = 20, TOTAL = 20 where CODIGO = 50"));
    reabrir();
    Transmitir();
    EXPECT_FALSE(comTitulo(T("Refazer o XML?")).empty()) << Vistos().toStdString();
    ASSERT_FALSE(comTitulo(T("O XML refeito mudou")).empty()) << Vistos().toStdString();
    EXPECT_FALSE(detalhes[T("O XML refeito mudou")].isEmpty());
    // The EPEC was registered with the old total, so a note with another one must not follow it.
    EXPECT_EQ(Pedidos(T("SP"), T("NfeAutorizacao")), 0);
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));

    // Only the description: it goes, with the same key.
    exec(T("update NFE_DETALHE set QTD = 1, TOTAL = 10 where CODIGO = 500"));
    // Restores the amounts, leaving the description as the only difference.
    exec(T("update NFE_MASTER set SUBTOTAL = 10, TOTAL = 10 where CODIGO = 50"));
    exec(T("update PRODUTO set DESCRICAO = 'ARROZ TIPO 1' where CODIGO = 900"));
    reabrir();
    const QString chaveDaNota = campoNota("CHAVE");
    Transmitir();
    EXPECT_EQ(Pedidos(T("SP"), T("NfeAutorizacao")), 1) << detalhes[T("O XML refeito mudou")].join(u'\n').toStdString();
    // The key holds no item data, so a new description doesn't alter it.
    EXPECT_EQ(chave, chaveDaNota);
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("2"));
}

TEST_F(ContingenciaNFe, EPECWaitingForSefazCountsItsHours)
{
    struct Caso {
        int horas;
        const char* rodape;
    };
    // The limit is 168 hours: after 100 there are 168 - 100 = 68 left, and 170 is past it.
    const Caso casos[] = {
        {100, "Faltam 68 horas para o EPEC sem a nota bloquear novos EPEC."},
        {170, "O EPEC já passou de 168 horas sem a nota: novos EPEC estão bloqueados até ela ser transmitida."},
    };
    EmitirEPEC();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.horas);
        // The registration is placed relative to the test's clock, so the hours come out the same
        // on every run.
        exec(T("update NFE_MASTER set EPEC_DH_REGISTRO = '%1' where CODIGO = 50")
                 .arg(agora.addSecs(-c.horas * 3600).toString(T("yyyy-MM-dd hh:mm:ss"))));
        reabrir();
        Transmitir();
        EXPECT_EQ(rodapes[T("A Sefaz ainda não voltou")],
                  T("Transmita de novo quando a Sefaz voltar. ") + QString::fromUtf8(c.rodape));
    }
    EXPECT_EQ(campoNota("SITUACAO").trimmed(), T("7"));
    // SP has been down since EmitirEPEC(), so each Transmitir() only reports the wait and sends
    // nothing.
    EXPECT_EQ(Pedidos(T("SP"), T("NfeAutorizacao")), 0);
}

} // namespace
