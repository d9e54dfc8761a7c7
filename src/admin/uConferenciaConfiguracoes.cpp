// The checks of the configuration changes (TConfiguracoesController::Conferir) and the lookups
// they use: one table of rules, read by one routine.

#include "admin/uConfiguracoesController.h"
#include "admin/uDmConfiguracoes.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvValidador.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Configuracao");

// U is for literals with accents, read as UTF-8; L is for plain ASCII ones such as SQL and column
// names.
QString U(const char* s) { return QString::fromUtf8(s); }
QString L(const char* s) { return QString::fromLatin1(s); }
QString Aspas(const QString& s) { return u'"' + s + u'"'; }

// An empty string passes, which is how UltimoNsu accepts a blank field. Only ASCII 0 to 9 count,
// so a sign, a comma or an inner space fails.
bool SoDigitos(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A read-only transaction on the queries' connection: the central module's own when the queries
// are on it, else one for this lookup (the write transaction is never touched).
class Leitura {
public:
    explicit Leitura(db::Conexao& c)
    {
        // The connections are compared by address: the module's shared read transaction is
        // borrowed only when the lookup runs on that very connection. GarantirTransacaoLeitura()
        // has to come before the reference is taken.
        if (Dados && &Dados->Conexao() == &c) {
            Dados->GarantirTransacaoLeitura();
            tr_ = &Dados->TransacaoLeitura();
        } else {
            propria_ = std::make_unique<db::Transacao>(c, db::OpcoesTransacao::Leitura());
            tr_ = propria_.get();
        }
    }
    db::Transacao& tr() { return *tr_; }

private:
    // Set only when this object opened the transaction itself; otherwise it stays null and tr_
    // merely points to the one the data module owns.
    std::unique_ptr<db::Transacao> propria_;
    db::Transacao* tr_ = nullptr;
};

// The series with its leading zeros gone (one character always stays).
QString SemZerosAEsquerda(const QString& s)
{
    // Stops one character short of the end, so "000" gives "0" and not an empty text, while "007"
    // gives "7". The SQL below folds its columns to the same form, so that both sides compare
    // equal.
    int i = 0;
    while (i < s.size() - 1 && s[i] == u'0')
        ++i;
    return s.mid(i);
}

} // namespace

// Looks a code up with aSql, which must take it as :C and return the name in its first column. An
// empty answer means that the code is not a whole number or has no row. A database error is not
// caught here and passes up through Conferir.
QString TConfiguracoesController::NomePorCodigo(const QString& aSql, const QString& aCodigo) const
{
    const QString codigo = aCodigo.trimmed();
    bool ok = false;
    const qint64 n = codigo.toLongLong(&ok);
    if (!ok)
        return {};
    Leitura l(FDados.Conexao());
    db::Consulta q(l.tr(), aSql);
    q.param(QStringLiteral("C"), n);
    q.executar();
    if (q.eof())
        return {};
    const QString nome = q.campo(0).comoTexto().trimmed();
    // A row with a blank name still exists, so it gets a substitute text: an empty answer would
    // make the rules refuse a valid code.
    return nome.isEmpty() ? QStringLiteral("(sem nome)") : nome;
}

// Lists, separated by commas, the other computers found on this NFC-e series, joining those
// configured with it and those recorded in SYNC_TERMINAL. The edited computer is left out by its
// name, compared in upper case without outer blanks. A blank series answers empty without a query.
QString TConfiguracoesController::OutrosNaSerie(const QString& aSerie) const
{
    const QString serie = SemZerosAEsquerda(aSerie.trimmed());
    if (serie.isEmpty())
        return {};
    const QString computador = FDados.NomeTerminal().trimmed().toUpper();
    // The logged-in company; the edited one when nobody logged in (tools, tests).
    const int empresa = Dados && Dados->idEmpresa > 0 ? Dados->idEmpresa : FDados.IdEmpresa();
    // A lookup together with the way its failure is logged: as an error for the first, as a
    // warning for the second.
    struct Busca {
        const char* sql;
        void (*falha)(const QString&, const QString&, const QString&) noexcept;
        const char* detalhe;
    };
    // Both statements take the same :C, :E and :S, so one loop runs them. In the first,
    // EMPRESA_ATIVA counts before EMPRESA, and a terminal with neither set folds to 0 and is
    // listed for every company.
    static const Busca buscas[] = {
        {"select trim(v.NOME) from VENDAS_TERMINAIS v where upper(trim(v.NOME)) <> :C and "
         "coalesce(nullif(v.EMPRESA_ATIVA, 0), nullif(v.EMPRESA, 0), 0) in (0, :E) and "
         "coalesce(nullif(trim(leading '0' from trim(v.SERIE)), ''), '0') = :S",
         LogErro, "configurados: "},
        {"select distinct trim(t.COMPUTADOR) from SYNC_TERMINAL t where upper(trim(t.COMPUTADOR)) <> :C and "
         "t.NFCE_EMPRESA = :E and coalesce(nullif(trim(leading '0' from trim(t.NFCE_SERIE)), ''), '0') = :S",
         LogAviso, "quem emitiu: "},
    };
    QStringList nomes;
    QSet<QString> vistos;
    for (const auto& b : buscas) {
        // The try sits inside the loop so that, when one lookup fails, the names found by the
        // other still reach the operator.
        try {
            Leitura l(FDados.Conexao());
            db::Consulta q(l.tr(), L(b.sql));
            q.param(QStringLiteral("C"), computador);
            q.param(QStringLiteral("E"), empresa);
            q.param(QStringLiteral("S"), serie);
            q.executar();
            for (; !q.eof(); q.proximo()) {
                const QString nome = q.campo(0).comoTexto().trimmed();
                // The set is shared by both lookups and keyed in upper case: "Caixa1" from the
                // first and "CAIXA1" from the second give one entry, in the first spelling.
                if (!nome.isEmpty() && !vistos.contains(nome.toUpper())) {
                    vistos.insert(nome.toUpper());
                    nomes << nome;
                }
            }
        } catch (const std::exception& e) {
            b.falha(kArea, QStringLiteral("serie da NFC-e"), L(b.detalhe) + MensagemDaExcecao(e));
        }
    }
    std::sort(nomes.begin(), nomes.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return nomes.join(QStringLiteral(", "));
}

// Gives the name of one other computer whose SERIE_NFE_SEM_SERVIDOR is this number. A failed query
// is logged and answers empty, which callers read the same way as no match.
QString TConfiguracoesController::ComputadorDaSerieSemServidor(int aSerie) const
{
    try {
        Leitura l(FDados.Conexao());
        // Blank series are excluded by a condition of their own, because the folding in the last
        // one would turn them into '0'. With aSerie 7, a stored '007' folds to '7' and matches.
        db::Consulta q(l.tr(), QStringLiteral(
            "select first 1 trim(NOME) from VENDAS_TERMINAIS where upper(trim(NOME)) <> :C and "
            "trim(coalesce(SERIE_NFE_SEM_SERVIDOR, '')) <> '' and "
            "coalesce(nullif(trim(leading '0' from trim(SERIE_NFE_SEM_SERVIDOR)), ''), '0') = :S"));
        q.param(QStringLiteral("C"), FDados.NomeTerminal().trimmed().toUpper());
        q.param(QStringLiteral("S"), QString::number(aSerie));
        q.executar();
        return q.eof() ? QString() : q.campo(0).comoTexto().trimmed();
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("serie da NF-e sem o servidor"), MensagemDaExcecao(e));
        return {};
    }
}

namespace {

// What one check found: a refusal, or a question to put to the operator.
struct Desfecho {
    // False stops the check with texto as the problem. True puts titulo and texto to the operator,
    // whose yes lets the remaining rules run.
    bool pergunta = false;
    QString titulo;
    QString texto;
    QString foco; // "TABELA.CAMPO"
};
using Talvez = std::optional<Desfecho>;

Desfecho Recusa(const QString& texto, const QString& foco) { return {false, {}, texto, foco}; }
Desfecho Pergunta(const char* titulo, const QString& texto, const QString& foco)
{
    return {true, U(titulo), texto, foco};
}

// The values being checked, read from the queries as they stand.
class Leitor {
public:
    // The changed keys are copied once, here, so the object has to be built after the last edit is
    // consolidated. Values, in contrast, are read from the queries at each call.
    Leitor(const TConfiguracoesController& c, const std::vector<TAlteracaoConfig>& alt) : c_(c)
    {
        for (const auto& a : alt)
            mudou_.insert(a.Tabela + u'.' + a.Campo);
    }
    const TConfiguracoesController& c() const { return c_; }
    bool mudou(const QString& chave) const { return mudou_.contains(chave); }
    bool mudouNaTabela(const QString& tabela) const
    {
        // The dot added to the table name keeps "CONFIG" from matching the keys of another table
        // whose name merely starts with those letters.
        for (const auto& k : mudou_)
            if (k.startsWith(tabela + u'.'))
                return true;
        return false;
    }
    db::ConsultaDados* consulta(const QString& tabela) const
    {
        // A closed or empty query counts as absent, so the readers below answer null, empty text
        // or 0 for its fields instead of reading a row that is not there.
        for (auto* q : c_.DadosCentral().Consultas())
            if (c_.DadosCentral().TabelaDe(q) == tabela)
                return q->ativo() && !q->vazio() ? q : nullptr;
        return nullptr;
    }
    const db::Campo* campo(const QString& chave) const
    {
        // Splits the key at its first dot: "EMPRESA.CRT" gives table EMPRESA and column CRT.
        const int ponto = chave.indexOf(u'.');
        db::ConsultaDados* q = consulta(chave.left(ponto));
        return q ? q->acharCampo(chave.mid(ponto + 1)) : nullptr;
    }
    bool nulo(const QString& chave) const
    {
        // A column that cannot be reached counts as null, so a rule that refuses nulls must first
        // make sure that the row is there, as Velocidade does with TerminalAberto.
        const db::Campo* f = campo(chave);
        return !f || f->nulo();
    }
    QString texto(const QString& chave) const
    {
        const db::Campo* f = campo(chave);
        return f ? f->comoTexto().trimmed() : QString();
    }
    // Null counts as 0; text columns may hold a decimal comma.
    double numero(const QString& chave) const
    {
        const db::Campo* f = campo(chave);
        if (!f || f->nulo())
            return 0;
        if (f->tipo() == db::TipoCampo::Texto || f->tipo() == db::TipoCampo::Memo)
            return f->comoTexto().trimmed().replace(u',', u'.').toDouble();
        return f->comoReal();
    }
    // Cuts the decimals off towards zero: 3.9 gives 3.
    qint64 inteiro(const QString& chave) const { return qint64(numero(chave)); }
    QString rotulo(const QString& chave) const
    {
        const int ponto = chave.indexOf(u'.');
        return c_.Rotulo(chave.left(ponto), chave.mid(ponto + 1));
    }

private:
    const TConfiguracoesController& c_;
    QSet<QString> mudou_;
};

const QString kVP = QStringLiteral("VENDAS_PARAMETROS.");
const QString kVT = QStringLiteral("VENDAS_TERMINAIS.");
const QString kEmp = QStringLiteral("EMPRESA.");

QString VP(const char* c) { return kVP + L(c); }
QString VT(const char* c) { return kVT + L(c); }
QString EM(const char* c) { return kEmp + L(c); }

// Both ends are accepted, and since numero() reads a null as 0, an unset percentage passes.
bool Percentual(double v) { return v >= 0 && v <= 100; }

// The rules, in the order they run. `chave` is the triggering field of a per-field rule.

Talvez CSC(const Leitor& l, const QString&)
{
    // With both fields empty no CSC is set, which is accepted. Otherwise the refusals about the ID
    // come before the question about the key, so the operator is not asked about one while the
    // other still blocks the save.
    const QString id = l.texto(VP("IDTOKEN"));
    const QString token = l.texto(VP("TOKEN"));
    if (id.isEmpty() && token.isEmpty())
        return {};
    if (!SoDigitos(id))
        return Recusa(U("O \"ID do CSC\" leva só o número do CSC (1, 2, ...), como aparece no portal da Sefaz.\n\n"
                        "A chave de 32 ou 36 caracteres vai no campo \"CSC\". Gravando deste jeito, a NFC-e volta "
                        "com a rejeição 462 - identificador do CSC não cadastrado na Sefaz."),
                      VP("IDTOKEN"));
    if (id.size() >= 7)
        return Recusa(U("O \"ID do CSC\" tem no máximo 6 dígitos."), VP("IDTOKEN"));
    // A short key raises a question and not a refusal, because its length is only what is usual:
    // 15 characters ask, 16 pass. An empty key raises no question.
    if (!token.isEmpty() && token.size() <= 15)
        return Pergunta("Confira o CSC",
                        U("O \"CSC\" tem apenas %1 caracteres. A chave gerada pela Sefaz costuma ter 32 ou 36.\n\n"
                          "Confira se ela não foi cortada na hora de colar. Gravar assim mesmo?")
                            .arg(token.size()),
                        VP("TOKEN"));
    return {};
}

Talvez EtiquetaDaBalanca(const Leitor& l, const QString&)
{
    const QString r = RecusaDaEtiquetaDaBalanca(l.numero(VP("BAL_POS_VALOR")), l.numero(VP("BAL_TAM_VALOR")));
    if (r.isEmpty())
        return {};
    // Position and size are judged as a pair, so either one may be at fault: the focus goes to the
    // size if it was changed, else to the position.
    return Recusa(r, l.mudou(VP("BAL_TAM_VALOR")) ? VP("BAL_TAM_VALOR") : VP("BAL_POS_VALOR"));
}

// Tells whether a VENDAS_TERMINAIS row is loaded. The terminal rules need this guard, since
// without a row their fields read as empty and would be refused as not filled in.
bool TerminalAberto(const Leitor& l) { return l.consulta(QStringLiteral("VENDAS_TERMINAIS")) != nullptr; }

Talvez Fechamento(const Leitor& l, const QString&)
{
    // Runs on a change to any terminal column, so a computer with no report chosen cannot save
    // even an unrelated terminal option until it has one.
    if (!TerminalAberto(l) || !l.texto(VT("TIPOFECHAMENTO")).isEmpty())
        return {};
    return Recusa(U("Escolha o relatório do fechamento de caixa deste computador (Modo do caixa): sem ele, o caixa "
                    "não fecha."),
                  VT("TIPOFECHAMENTO"));
}

Talvez Velocidade(const Leitor& l, const QString&)
{
    // Tests for null and not for zero, so a stored 0 counts as a choice made.
    if (!TerminalAberto(l) || !l.nulo(VT("VELOCIDADE")))
        return {};
    return Recusa(U("Escolha a velocidade da impressora de cupom (Impressoras): sem ela, a impressora serial não "
                    "imprime."),
                  VT("VELOCIDADE"));
}

Talvez SerieDaNfce(const Leitor& l, const QString&)
{
    // The trigger covers the whole table, so the rule itself narrows the question to a changed
    // SERIE. Without that, every terminal edit would ask about a series already in use.
    if (!TerminalAberto(l) || !l.mudou(VT("SERIE")))
        return {};
    const QString serie = l.texto(VT("SERIE"));
    const QString outros = l.c().OutrosNaSerie(serie);
    if (outros.isEmpty())
        return {};
    return Pergunta("Série da NFC-e",
                    U("A série %1 da NFC-e também está em %2.\n\nHoje isso não duplica nota: o servidor dá um número "
                      "de cada vez. Mas o caixa que vender sem servidor vai precisar de uma série só dele.\n\n"
                      "Gravar assim mesmo?")
                        .arg(serie, outros),
                    VT("SERIE"));
}

Talvez PapelSemServidor(const Leitor& l, const QString&)
{
    // Only a change that ends in "C", in either letter case, is checked; a change to any other
    // value passes without a lookup.
    if (!TerminalAberto(l) || !l.mudou(VT("PAPEL_SEM_SERVIDOR"))
        || l.texto(VT("PAPEL_SEM_SERVIDOR")).compare(QStringLiteral("C"), Qt::CaseInsensitive) != 0)
        return {};
    if (l.texto(VT("EH_CAIXA")) != QStringLiteral("S"))
        return Recusa(U("Para vender sem o servidor, este computador tem de ser um caixa: marque \"Este computador é "
                        "um caixa\" (Modo do caixa)."),
                      VT("PAPEL_SEM_SERVIDOR"));
    // SerieDaNfce runs earlier in kRegras and has already asked about a changed series; going on
    // would put much the same question twice in one save.
    if (l.mudou(VT("SERIE")))
        return {};
    const QString serie = l.texto(VT("SERIE"));
    const QString outros = l.c().OutrosNaSerie(serie);
    if (outros.isEmpty())
        return {};
    return Pergunta("Série da NFC-e",
                    U("A série %1 da NFC-e deste computador também está em %2.\n\nO caixa que vende sem o servidor "
                      "numera sozinho e precisa de uma série só dele.\n\nGravar assim mesmo?")
                        .arg(serie, outros),
                    VT("SERIE"));
}

Talvez SerieNfeSemServidor(const Leitor& l, const QString&)
{
    const QString foco = VT("SERIE_NFE_SEM_SERVIDOR");
    if (!TerminalAberto(l) || !l.mudou(foco) || l.texto(foco).isEmpty())
        return {};
    const int n = NumeroDaSerie(l.texto(foco));
    // Both limits are included: 1 and 889 pass, 0 and 890 are refused. This comes before the
    // comparisons, so they work with a number in range.
    if (n < 1 || n > 889)
        return Recusa(U("A série da NF-e deste caixa sem o servidor é um número de 1 a 889 (a série da NF-e comum)."),
                      foco);
    // Both numbers come from the open queries, so when the two series are changed in the same
    // save, their new values are compared.
    if (n == l.inteiro(EM("NFE_SERIE")))
        return Recusa(U("A série %1 é a série de NF-e da empresa, que todos os computadores usam com o servidor no "
                        "ar. Sem o servidor o caixa precisa de uma série só dele: escolha outra.")
                          .arg(n),
                      foco);
    const QString outro = l.c().ComputadorDaSerieSemServidor(n);
    if (!outro.isEmpty())
        return Recusa(
            U("A série %1 da NF-e sem o servidor já é a do computador %2: cada caixa precisa de uma série só dele.")
                .arg(QString::number(n), outro),
            foco);
    return {};
}

// Mirror of SerieNfeSemServidor for a change on the company's side: a series free when a terminal
// took it must not be given to the company later. Zero or a negative number means that there is
// nothing to compare.
Talvez SerieNfeDaEmpresa(const Leitor& l, const QString&)
{
    const qint64 n = l.inteiro(EM("NFE_SERIE"));
    if (n <= 0)
        return {};
    QString computador;
    // ComputadorDaSerieSemServidor leaves out the edited computer, so its own series is compared
    // here, from the open query, which also covers a value not yet written. If the company moves
    // to 5 and this terminal has 5, the refusal names this terminal and the lookup is skipped.
    if (TerminalAberto(l) && NumeroDaSerie(l.texto(VT("SERIE_NFE_SEM_SERVIDOR"))) == n)
        computador = l.texto(VT("NOME"));
    else
        computador = l.c().ComputadorDaSerieSemServidor(int(n));
    if (computador.isEmpty())
        return {};
    return Recusa(U("A série %1 de NF-e é a que o computador %2 usa sem o servidor. Escolha outra série para a "
                    "empresa, ou troque a do caixa na Central, em Este computador.")
                      .arg(QString::number(n), computador),
                  EM("NFE_SERIE"));
}

Talvez CodigoDeAtivacao(const Leitor& l, const QString&)
{
    const QString c = l.texto(VP("CODIGO_ATIVACAO"));
    // An empty code is accepted as not set; 1 to 7 characters are refused.
    if (c.isEmpty() || c.size() >= 8)
        return {};
    return Recusa(U("O código de ativação do SAT tem pelo menos 8 caracteres."), VP("CODIGO_ATIVACAO"));
}

Talvez Inatividade(const Leitor& l, const QString&)
{
    // The minutes matter only while the block is on, so zero can be saved with it off. Both fields
    // trigger the rule, because switching the block on with zero minutes and clearing the minutes
    // while it is on lead to the same state.
    if (l.texto(EM("BLOQUEIO_INATIVIDADE")) != QStringLiteral("S") || l.numero(EM("MINUTOS_INATIVIDADE_KALVO")) >= 1)
        return {};
    return Recusa(U("Com o bloqueio do caixa parado ligado, diga depois de quantos minutos sem uso ele bloqueia (1 ou "
                    "mais). Com zero, o caixa bloquearia assim que abrisse."),
                  EM("MINUTOS_INATIVIDADE_KALVO"));
}

Talvez DescontoMaximo(const Leitor& l, const QString&)
{
    if (Percentual(l.numero(EM("DESCONTO_MAXIMO"))))
        return {};
    return Recusa(U("O desconto máximo é um percentual, de 0 a 100 (zero: sem limite)."), EM("DESCONTO_MAXIMO"));
}

Talvez EstoqueFiscal(const Leitor& l, const QString&)
{
    // The rule runs only when this field changed, so a company that already has "S" can still save
    // its other settings.
    if (l.texto(EM("EXIBE_ESTOQUE_FISCAL")) != QStringLiteral("S"))
        return {};
    return Recusa(Aspas(l.rotulo(EM("EXIBE_ESTOQUE_FISCAL")))
                      + U(" aqui só se desliga: ligar o controle do estoque fiscal não é oferecido. Desmarque a caixa "
                          "para gravar o resto."),
                  EM("EXIBE_ESTOQUE_FISCAL"));
}

Talvez UltimoNsu(const Leitor& l, const QString&)
{
    if (SoDigitos(l.texto(EM("ULTIMONSU"))))
        return {};
    return Recusa(Aspas(l.rotulo(EM("ULTIMONSU"))) + U(" leva só o número do NSU, sem letra nem espaço."),
                  EM("ULTIMONSU"));
}

// The lookup that names an account or plan code of EMPRESA.
const char* ConsultaDaConta(const QString& chave)
{
    // Two fields point to tables of their own and every other key falls through to PLANO. A field
    // added to the triggers of ContaOuPlano that names something else needs its own branch here.
    if (chave == EM("ID_CAIXA_GERAL"))
        return "select DESCRICAO from CONTAS where CODIGO = :C";
    if (chave == EM("COD_FPG_DINHEIRO"))
        return "select DESCRICAO from FORMA_PAGAMENTO where CODIGO = :C";
    return "select DESCRICAO from PLANO where CODIGO = :C";
}

Talvez ContaOuPlano(const Leitor& l, const QString& chave)
{
    const QString codigo = l.texto(chave);
    if (codigo.isEmpty())
        return Recusa(U("Preencha %1: sem ele, o lançamento sairia sem conta ou sem plano.").arg(Aspas(l.rotulo(chave))),
                      chave);
    // NomePorCodigo answers empty both for text that is not a whole number and for a code without
    // a row, so this one test covers the two cases.
    if (l.c().NomePorCodigo(L(ConsultaDaConta(chave)), codigo).isEmpty())
        return Recusa(U("%1: o código %2 não existe.").arg(Aspas(l.rotulo(chave)), codigo), chave);
    return {};
}

Talvez JurosDia(const Leitor& l, const QString&)
{
    if (Percentual(l.numero(EM("JUROS_DIA"))))
        return {};
    return Recusa(U("Os juros por dia de atraso são um percentual, de 0 a 100."), EM("JUROS_DIA"));
}

Talvez Prazos(const Leitor& l, const QString&)
{
    const double carencia = l.numero(EM("CARENCIA_JUROS"));
    const double prazo = l.numero(EM("PRAZO_MAXIMO"));
    // Each value is tested only if it changed, so an old value out of range in one field does not
    // block an edit of the other. The upper limit is the largest signed 16-bit integer: 32767
    // passes, 32768 is refused.
    if ((l.mudou(EM("CARENCIA_JUROS")) && carencia < 0) || (l.mudou(EM("PRAZO_MAXIMO")) && (prazo < 0 || prazo > 32767)))
        return Recusa(U("Os dias de carência e de fiado não podem ser negativos."), EM("PRAZO_MAXIMO"));
    return {};
}

Talvez CodigoFiscal(const Leitor& l, const QString& chave)
{
    // Cuts the table prefix, so "EMPRESA.CFOP" is passed on as "CFOP" with its value. The answer
    // is the refusal text, empty when the code is accepted.
    const QString r = RecusaDoCodigoFiscal(chave.mid(kEmp.size()), l.texto(chave));
    if (r.isEmpty())
        return {};
    return Recusa(r, chave);
}

Talvez Aliquota(const Leitor& l, const QString& chave)
{
    if (Percentual(l.numero(chave)))
        return {};
    return Recusa(Aspas(l.rotulo(chave)) + U(" é um percentual, de 0 a 100."), chave);
}

Talvez Reforma(const Leitor& l, const QString&)
{
    if (!Percentual(l.numero(EM("ALIQ_IBS"))) || !Percentual(l.numero(EM("ALIQ_CBS"))))
        return Recusa(U("A alíquota do IBS e a da CBS são percentuais, de 0 a 100."), EM("ALIQ_IBS"));
    // Valid rates reach this point too: the question is about how far they apply and not about
    // their values, so each check with a changed rate asks it.
    return Pergunta("Alíquotas da Reforma",
                    U("A alíquota do IBS e a da CBS vão ao XML de TODO item de NF-e e NFC-e com a Reforma ligada, e "
                      "não só ao produto novo.\n\nGravar assim?"),
                    EM("ALIQ_IBS"));
}

Talvez DesligarReforma(const Leitor& l, const QString&)
{
    // The flag is compared as text in any letter case. Switching it on, or switching it off under
    // a CRT other than 3, asks nothing.
    if (l.texto(EM("ATIVAR_REFORMA")).compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0
        || l.inteiro(EM("CRT")) != 3)
        return {};
    return Pergunta("Reforma tributária",
                    U("No Regime Normal (CRT 3) os grupos IBS e CBS são obrigatórios na NF-e pela legislação desde "
                      "01/01/2026. Em homologação a Sefaz já recusa a nota sem eles (rejeição 1115); em produção a "
                      "recusa ainda não tem data.\n\nDesligar assim mesmo?"),
                    EM("ATIVAR_REFORMA"));
}

Talvez LucroPadrao(const Leitor& l, const QString&)
{
    if (l.numero(EM("LUCRO_PADRAO")) >= 0)
        return {};
    return Recusa(U("A margem do produto novo não pode ser negativa (zero: a entrada pede a margem da nota)."),
                  EM("LUCRO_PADRAO"));
}

Talvez DescontoAVista(const Leitor& l, const QString&)
{
    const double v = l.numero(EM("DESC_AVISTA_ETIQUETAS"));
    // Both limits are excluded: 99.99 passes and 100 does not, since a discount of 100% would
    // bring the price to zero.
    if (v > -100 && v < 100)
        return {};
    return Recusa(U("O desconto do preço à vista da etiqueta fica entre -100 e 100 (%). Negativo é acréscimo."),
                  EM("DESC_AVISTA_ETIQUETAS"));
}

Talvez ClientePadrao(const Leitor& l, const QString&)
{
    const QString foco = VP("CLIENTE_PADRAO");
    const QString codigo = l.texto(foco);
    if (codigo.isEmpty())
        return Recusa(U("O cliente padrão não pode ficar vazio: toda venda sem cliente identificado sai em nome dele."),
                      foco);
    // The name serves twice: when empty it shows that no person has the code, and otherwise it
    // goes into the question, so the operator confirms a name and not just a number.
    const QString nome = l.c().NomePorCodigo(QStringLiteral("select RAZAO from PESSOA where CODIGO = :C"), codigo);
    if (nome.isEmpty())
        return Recusa(U("O cliente padrão (código %1) não existe no cadastro de pessoas.").arg(codigo), foco);
    return Pergunta("Cliente padrão",
                    U("Toda venda sem cliente identificado passa a sair em nome de %1 (código %2): a NFC-e, o "
                      "crédito, o limite, a devolução, a O.S. e a pré-venda.\n\nGravar assim?")
                        .arg(nome, codigo),
                    foco);
}

Talvez VendedorPadrao(const Leitor& l, const QString&)
{
    const QString foco = VP("VENDEDOR_PADRAO");
    const QString codigo = l.texto(foco);
    if (codigo.isEmpty())
        return Recusa(U("O vendedor padrão não pode ficar vazio: sem ele, a venda de balcão para no fechamento pedindo "
                        "um vendedor."),
                      foco);
    // Unlike the default customer, a seller that exists is accepted without a question, so the
    // name itself is not used.
    if (l.c().NomePorCodigo(QStringLiteral("select NOME from VENDEDORES where CODIGO = :C"), codigo).isEmpty())
        return Recusa(U("O vendedor padrão (código %1) não existe no cadastro de vendedores.").arg(codigo), foco);
    return {};
}

Talvez TaxaDeServico(const Leitor& l, const QString&)
{
    const QString foco = EM("PRODUTO_TAXA_SERVICO");
    const QString codigo = l.texto(foco);
    // A filled code must exist even while the surcharge is off. An empty one is refused only when
    // ACRESCIMO_TAXA_SERVICO is "S", and either field can bring that state about.
    if (!codigo.isEmpty()
        && l.c().NomePorCodigo(QStringLiteral("select DESCRICAO from PRODUTO where CODIGO = :C"), codigo).isEmpty())
        return Recusa(U("O produto da taxa de serviço (código %1) não existe no cadastro de produtos.").arg(codigo),
                      foco);
    if (codigo.isEmpty() && l.texto(EM("ACRESCIMO_TAXA_SERVICO")) == QStringLiteral("S"))
        return Recusa(U("Escolha o produto da taxa de serviço (Delivery e mesas): sem ele, o acréscimo continua "
                        "rateado nos itens da NFC-e."),
                      foco);
    return {};
}

Talvez SenhaDoEmail(const Leitor& l, const QString&)
{
    if (l.texto(VP("EMAILSENHA")).size() <= 49)
        return {};
    return Recusa(U("A senha do e-mail tem no máximo 49 caracteres."), VP("EMAILSENHA"));
}

Talvez Marca(const Leitor& l, const QString& chave)
{
    // Runs for each changed field by itself, so a field of this group that was already empty does
    // not block a change to another.
    if (!l.texto(chave).isEmpty())
        return {};
    return Recusa(U("Preencha %1: a marca do sistema não fica sem ele.").arg(Aspas(l.rotulo(chave))), chave);
}

Talvez CnpjDoResponsavel(const Leitor& l, const QString& chave)
{
    // Keeps letters as well as digits, in upper case, and drops the punctuation:
    // "12.345.678/0001-90" becomes "12345678000190". A field with none of these characters counts
    // as blank and passes.
    QString cnpj;
    for (QChar c : l.texto(chave).toUpper())
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            cnpj += c;
    if (cnpj.isEmpty())
        return {};
    // The validator answers with the reason for a failure, which is shown to the operator as it
    // comes; an empty answer means that the number is valid.
    const QString falha = TKvValidador::ValidarCNPJ(cnpj);
    if (falha.isEmpty())
        return {};
    // One check serves both tables; the key's prefix only chooses the name shown in the message.
    const char* nome = chave.startsWith(QStringLiteral("RESPONSAVEL_TECNICO.")) ? "CNPJ do responsável técnico"
                                                                                : "CNPJ da software house";
    return Recusa(U("O %1 não confere: %2\n\nEle vai no XML de toda nota emitida. Corrija e grave de novo.")
                      .arg(U(nome), falha),
                  chave);
}

// A row of kRegras: a check and the changes that set it off. Trigger keys are separated by exactly
// one space, because Conferir splits the text at each space, and must be spelled as Alteracoes()
// gives them, since the comparison is case-sensitive.
struct Regra {
    // Fields whose change runs the rule ("TABELA.*": any column of the table).
    const char* gatilhos;
    // Run once for each changed trigger, in the order given, instead of once.
    bool porCampo;
    // Receives the changed trigger in a porCampo rule and an empty key otherwise. An empty result
    // means that the rule has nothing to say.
    Talvez (*conferir)(const Leitor&, const QString& chave);
};

// Conferir walks the table from top to bottom and stops at the first refusal or declined question,
// so the order decides what the operator sees first. SerieDaNfce has to stay above
// PapelSemServidor, which counts on it having asked. Adjacent literals are joined into one, so a
// trigger list that continues on the next line must end in a space, or two keys would merge into
// one that never matches.
const Regra kRegras[] = {
    {"VENDAS_PARAMETROS.IDTOKEN VENDAS_PARAMETROS.TOKEN", false, CSC},
    {"VENDAS_PARAMETROS.BAL_POS_VALOR VENDAS_PARAMETROS.BAL_TAM_VALOR", false, EtiquetaDaBalanca},
    {"VENDAS_TERMINAIS.*", false, Fechamento},
    {"VENDAS_TERMINAIS.*", false, Velocidade},
    {"VENDAS_TERMINAIS.*", false, SerieDaNfce},
    {"VENDAS_TERMINAIS.*", false, PapelSemServidor},
    {"VENDAS_TERMINAIS.*", false, SerieNfeSemServidor},
    {"EMPRESA.NFE_SERIE", false, SerieNfeDaEmpresa},
    {"VENDAS_PARAMETROS.CODIGO_ATIVACAO", false, CodigoDeAtivacao},
    {"EMPRESA.BLOQUEIO_INATIVIDADE EMPRESA.MINUTOS_INATIVIDADE_KALVO", false, Inatividade},
    {"EMPRESA.DESCONTO_MAXIMO", false, DescontoMaximo},
    {"EMPRESA.EXIBE_ESTOQUE_FISCAL", false, EstoqueFiscal},
    {"EMPRESA.ULTIMONSU", false, UltimoNsu},
    {"EMPRESA.ID_CAIXA_GERAL EMPRESA.COD_FPG_DINHEIRO EMPRESA.ID_PLANO_VENDA EMPRESA.ID_PLANO_TAXA_CARTAO "
     "EMPRESA.ID_PLANO_COMPRA EMPRESA.ID_PLANO_CONTA_DEVOLUCAO EMPRESA.ID_PLA_CONTA_FICHA_CLI EMPRESA.ID_PLANO_BOLETO "
     "EMPRESA.ID_PLANO_TRANSFERENCIA_C EMPRESA.ID_PLANO_TRANSFERENCIA_D EMPRESA.ID_PLANO_ABERTURA",
     true, ContaOuPlano},
    {"EMPRESA.JUROS_DIA", false, JurosDia},
    {"EMPRESA.CARENCIA_JUROS EMPRESA.PRAZO_MAXIMO", false, Prazos},
    {"EMPRESA.CFOP EMPRESA.CFOP_EXTERNO EMPRESA.CSOSN EMPRESA.CSOSN_EXTERNO EMPRESA.CST_ICMS EMPRESA.CST_EXTERNO "
     "EMPRESA.CST_ENTRADA EMPRESA.CST_SAIDA EMPRESA.CST_IPI",
     true, CodigoFiscal},
    {"EMPRESA.ALIQ_ICMS EMPRESA.ALIQ_ICMS_EXTERNO EMPRESA.ALIQ_PIS EMPRESA.ALIQ_COF EMPRESA.ALIQ_IPI", true, Aliquota},
    {"EMPRESA.ALIQ_IBS EMPRESA.ALIQ_CBS", false, Reforma},
    {"EMPRESA.ATIVAR_REFORMA", false, DesligarReforma},
    {"EMPRESA.LUCRO_PADRAO", false, LucroPadrao},
    {"EMPRESA.DESC_AVISTA_ETIQUETAS", false, DescontoAVista},
    {"VENDAS_PARAMETROS.CLIENTE_PADRAO", false, ClientePadrao},
    {"VENDAS_PARAMETROS.VENDEDOR_PADRAO", false, VendedorPadrao},
    {"EMPRESA.ACRESCIMO_TAXA_SERVICO EMPRESA.PRODUTO_TAXA_SERVICO", false, TaxaDeServico},
    {"VENDAS_PARAMETROS.EMAILSENHA", false, SenhaDoEmail},
    {"CONFIG.TITULO_SISTEMA CONFIG.SUB_TITULO_SISTEMA CONFIG.EMPRESA CONFIG.EMAIL_SUPORTE CONFIG.FONE1 CONFIG.CONTATO",
     true, Marca},
    {"RESPONSAVEL_TECNICO.CNPJ CONFIG.CNPJ", true, CnpjDoResponsavel},
};

bool Disparou(const Leitor& l, const QString& gatilho)
{
    // Removes the two characters ".*", so "VENDAS_TERMINAIS.*" asks about "VENDAS_TERMINAIS";
    // mudouNaTabela puts the dot back.
    if (gatilho.endsWith(QStringLiteral(".*")))
        return l.mudouNaTabela(gatilho.chopped(2));
    return l.mudou(gatilho);
}

} // namespace

// Runs the rules set off by the pending changes and tells whether they may be written. On False, a
// filled aProblema is a refusal to show, and an empty one means that a question was not answered
// with yes; both leave the field to focus in FFocoProblema. Answers are not kept, so a new call
// after a correction asks again the questions it reaches.
bool TConfiguracoesController::Conferir(const TPerguntaConfig& aPerguntar, QString& aProblema)
{
    // Comes before Alteracoes() is read, because the Leitor takes its set of changed keys only
    // once.
    ConsolidarEdicao();
    aProblema.clear();
    FFocoProblema.clear();
    const Leitor l(*this, Alteracoes());
    for (const auto& r : kRegras) {
        const QStringList gatilhos = L(r.gatilhos).split(u' ');
        // The keys to run the rule with: none when it was not set off, each changed trigger for a
        // porCampo rule, a single empty key for the others. If ALIQ_PIS and ALIQ_IPI changed,
        // Aliquota runs twice, in that order.
        QStringList vezes;
        if (r.porCampo) {
            for (const auto& g : gatilhos)
                if (Disparou(l, g))
                    vezes << g;
        } else if (std::any_of(gatilhos.begin(), gatilhos.end(), [&](const QString& g) { return Disparou(l, g); })) {
            // The empty key only makes the loop below run once, however many of the triggers
            // changed.
            vezes << QString();
        }
        for (const auto& chave : vezes) {
            const Talvez d = r.conferir(l, chave);
            if (!d)
                continue;
            if (!d->pergunta) {
                aProblema = d->texto;
                FFocoProblema = d->foco;
                return false;
            }
            // With no aPerguntar to call, a question counts as answered no, so a caller that
            // cannot ask never gets past one. aProblema stays empty, as the operator has already
            // read the text.
            if (!aPerguntar || !aPerguntar(d->titulo, d->texto)) {
                FFocoProblema = d->foco;
                return false;
            }
        }
    }
    return true;
}

} // namespace kalvo
