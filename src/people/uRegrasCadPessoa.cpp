/*
 * Holds the rules behind the person form: it normalises and checks documents, decides whether a
 * person row may be saved, and writes the row. Saving takes two calls: ConferirGravacaoDaPessoa
 * goes first and answers the first failure with its step number and the control to focus, then
 * GravarPessoaConferida posts and commits without checking again. The checks read the row by
 * column name, look for duplicates in the database and reach the operator through callbacks. The
 * remaining functions supply masks, labels, help texts and fixed lists, and touch no database.
 */
#include "people/uRegrasCadPessoa.h"

#include "data/module/uDados.h"
#include "dfe/codes/KvValidador.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

// A zeroed number contains digits, so DocumentoVazio does not take it for empty; the save checks
// compare with these two texts to let it through.
const QString kCpfZerado = QStringLiteral("000.000.000-00");
const QString kCnpjZerado = QStringLiteral("00.000.000/0000-00");

// A column that the row lacks reads as empty text, so a required one is reported as not filled in
// instead of failing the lookup.
QString Texto(const db::ConjuntoDados& p, const char* campo)
{
    const db::Campo* c = p.acharCampo(QString::fromLatin1(campo));
    return c ? c->comoTexto() : QString();
}

// Blanks alone count as not filled in.
bool EmBranco(const db::ConjuntoDados& p, const char* campo)
{
    return Texto(p, campo).trimmed().isEmpty();
}

// One of the warnings of steps 10 to 20.
struct TCampoDoCadastro {
    // Step number handed back in TFalhaDaGravacao::passo.
    int passo;
    // Column of the person row that must not be blank.
    const char* campo;
    const char* texto;
    // Object name of the control to focus; empty when there is none to point at.
    const char* foco;
};

// Two tables, because the e-mail warning falls between steps 17 and 19. The array order is the
// order of the checks, so a row with neither address nor postal code is reported for the address.
const TCampoDoCadastro kExigidosAntesDoEmail[] = {
    {12, "ENDERECO", "Informe o endereço.", "edtEndereco"},
    {13, "NUMERO", "Informe o número do endereço.", "edtNumero"},
    {14, "BAIRRO", "Informe o bairro.", "edtBairro"},
    {15, "MUNICIPIO", "Informe o município.", "edtCodMun"},
    {16, "CEP", "Informe o CEP.", "edtCEP"},
    {17, "UF", "Informe o estado (UF).", ""},
};
const TCampoDoCadastro kExigidosDepoisDoEmail[] = {
    {19, "ISENTO", "Informe o tipo de contribuinte.", ""},
    {20, "REGIME_TRIBUTARIO", "Informe o regime tributário.", "cbRegime"},
};

TFalhaDaGravacao Falha(TFalhaDaGravacao::Tipo tipo, int passo, const QString& titulo, const QString& texto,
                       const QString& foco = {})
{
    TFalhaDaGravacao f;
    f.tipo = tipo;
    f.passo = passo;
    f.titulo = titulo;
    f.texto = texto;
    f.foco = foco;
    return f;
}

// The text goes through UTF-8 because the messages carry accents; control names are plain ASCII.
TFalhaDaGravacao FaltaPreencher(int passo, const char* texto, const char* foco)
{
    return Falha(TFalhaDaGravacao::Aviso, passo, QStringLiteral("Falta preencher"), QString::fromUtf8(texto),
                 QString::fromLatin1(foco));
}

TFalhaDaGravacao Erro(int passo, const QString& texto)
{
    return Falha(TFalhaDaGravacao::Erro, passo, QStringLiteral("Erro"), texto);
}

} // namespace

// Letters are kept as well as digits, so "12.345-A" becomes "12345A", and an IE of punctuation
// alone comes out empty, which the callers read as no IE.
QString IESemPontuacao(const QString& ie)
{
    QString r;
    for (QChar c : ie)
        if (!c.isSpace() && !QStringLiteral("(),-./").contains(c))
            r += c;
    return r;
}

// The type returned agrees with the IE, so the pair passes steps 2 and 3 of
// ConferirGravacaoDaPessoa.
QString CorrigeIE(const QString& ie, const QString& isento)
{
    if (!IESemPontuacao(ie).isEmpty())
        return QStringLiteral("0");
    if (isento == QLatin1String("0"))
        return QStringLiteral("2");
    return isento;
}

QString MascaraDoDocumentoDaPessoa(const QString& tipo)
{
    // ">" upper-cases what is typed and "N" demands a letter or digit, while the two check digits
    // stay numeric. Any other type, a blank one included, gets the CPF mask below.
    if (tipo == QString::fromUtf8(kPessoaJuridica))
        return QStringLiteral(">NN.NNN.NNN/NNNN-00;_");
    return QStringLiteral("000.000.000-00;_");
}

// One letter or digit is enough to make the document not empty: "  .   .   -  " is empty,
// "000.000.000-00" is not.
bool DocumentoVazio(const QString& documento)
{
    for (QChar c : documento)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

TCamposPorTipo AjustarCamposPorTipo(const QString& tipo)
{
    TCamposPorTipo t;
    const bool juridica = tipo == QString::fromUtf8(kPessoaJuridica);
    t.funcionarios = !juridica;
    t.rotuloNascimento = juridica ? QStringLiteral("DT.Abertura") : QStringLiteral("DT.Nascimento");
    // Tests for a natural person rather than for "not a company", so a type not yet chosen shows
    // "IE" although its birth label is already "DT.Nascimento".
    t.rotuloIE = tipo == QString::fromUtf8(kPessoaFisica) ? QStringLiteral("RG/IE") : QStringLiteral("IE");
    return t;
}

QString ValidarCNPJDoCadastro(const QString& cnpj)
{
    return DocumentoVazio(cnpj) ? QString() : TKvValidador::ValidarCNPJ(cnpj);
}

// Emptiness is judged without punctuation, but the validator receives the IE as typed, together
// with the state whose rules apply.
QString ValidarIEDoCadastro(const QString& ie, const QString& uf)
{
    return IESemPontuacao(ie).isEmpty() ? QString() : TKvValidador::ValidarIE(ie, uf);
}

QString ValidarCPFDoCadastro(const QString& cpf)
{
    return DocumentoVazio(cpf) ? QString() : TKvValidador::ValidarCPF(cpf);
}

// The order matters to the operator: each return hides the later checks, and questions already
// answered are asked again on the next attempt. `confirmar` must be set, since it is called
// untested when a duplicate turns up; `aviso` and `primeiraAba` may be empty. Nothing is written
// to the row here.
TFalhaDaGravacao ConferirGravacaoDaPessoa(TDados& dados, const db::ConjuntoDados& p, bool cidadeValida,
                                          const TDialogosDaGravacao& dialogos)
{
    const QString tipo = Texto(p, "TIPO");
    const QString isento = Texto(p, "ISENTO");
    const QString ie = Texto(p, "IE");
    const QString documento = Texto(p, "CNPJ");
    // Keeps the person being edited out of both duplicate searches.
    const qint64 codigo = p.campo(QStringLiteral("CODIGO")).comoInteiro();

    if (tipo.trimmed().isEmpty())
        return Falha(TFalhaDaGravacao::Aviso, 1, QStringLiteral("Falta preencher"),
                     QStringLiteral("Escolha se o cadastro é de pessoa física ou jurídica."), QStringLiteral("cbTipo"));
    // Steps 2 and 3 make the contributor type and the IE agree: "0" needs an IE and any other type
    // refuses one. A blank type with an IE therefore stops at step 3 and never reaches step 19.
    const bool semIE = IESemPontuacao(ie).isEmpty();
    if (isento == QLatin1String("0") && semIE)
        return Erro(2, QStringLiteral("Para cadastro marcado como CONTRIBUINTE, a Inscrição Estadual é obrigatória."));
    if (isento != QLatin1String("0") && !semIE)
        return Erro(3, QStringLiteral("Para cadastro ISENTO ou NÃO CONTRIBUINTE, o campo Inscrição Estadual deve "
                                      "ficar vazio.\r\nApague a IE ou mude o tipo para Contribuinte."));
    // Runs once the type and IE agree, before any question about duplicates.
    if (dialogos.primeiraAba)
        dialogos.primeiraAba();

    {
        // The block ends the query's life before the next search starts.
        db::Consulta q(
            dados.Transacao(),
            QStringLiteral("select first 1 CODIGO, RAZAO from PESSOA where RAZAO = :RAZAO and CODIGO <> :COD"));
        q.param(QStringLiteral("RAZAO"), Texto(p, "RAZAO"));
        q.param(QStringLiteral("COD"), codigo);
        q.executar();
        // A repeated name is allowed if the operator agrees, and no setting blocks it, unlike the
        // document below.
        if (!q.vazia()
            && !dialogos.confirmar(QStringLiteral("Confirmação"),
                                   QStringLiteral("Já existe pessoa cadastrada com este NOME!\r\nDeseja Continuar?")))
            return Falha(TFalhaDaGravacao::Desistiu, 5, {}, {});
    }

    // Blank and zeroed documents are left out, because many people may share them without being
    // duplicates. The comparison uses the punctuated text as stored in the row.
    if (!DocumentoVazio(documento) && documento != kCpfZerado && documento != kCnpjZerado) {
        db::Consulta q(dados.Transacao(), QStringLiteral("select first 1 CODIGO, CNPJ, RAZAO from PESSOA "
                                                         "where CNPJ = :CNPJ and CODIGO <> :COD"));
        q.param(QStringLiteral("CNPJ"), documento);
        q.param(QStringLiteral("COD"), codigo);
        q.executar();
        if (!q.vazia()) {
            // With "S" in the company's BLOQUEAR_CPF the duplicate is refused outright and the
            // other person is named; with another value, or without that column, the operator
            // decides.
            const db::Campo* bloquear = dados.qryEmpresa().acharCampo(QStringLiteral("BLOQUEAR_CPF"));
            if (bloquear && bloquear->comoTexto().trimmed() == QLatin1String("S"))
                return Erro(6, QStringLiteral("Já existe pessoa cadastrada com este CPF/CNPJ: \r\n")
                                   + q.campo(QStringLiteral("RAZAO")).comoTexto());
            if (!dialogos.confirmar(
                    QStringLiteral("Confirmação"),
                    QStringLiteral("Já existe pessoa cadastrada com este CPF/CNPJ!\r\nDeseja Continuar?")))
                return Falha(TFalhaDaGravacao::Desistiu, 6, {}, {});
        }
    }

    const bool juridica = tipo == QString::fromUtf8(kPessoaJuridica);
    // A blank CNPJ passes too, inside ValidarCNPJDoCadastro, so neither it nor the zeroed one
    // stops the save.
    if (juridica && documento != kCnpjZerado) {
        if (const QString m = ValidarCNPJDoCadastro(documento); !m.isEmpty())
            return Erro(7, m);
    }
    // An IE of exactly "0" skips the state validation, though in step 3 it still counts as filled
    // in.
    if (juridica && ie != QLatin1String("0")) {
        if (const QString m = ValidarIEDoCadastro(ie, Texto(p, "UF")); !m.isEmpty())
            return Erro(8, m);
    }
    if (tipo == QString::fromUtf8(kPessoaFisica) && documento != kCpfZerado) {
        if (const QString m = ValidarCPFDoCadastro(documento); !m.isEmpty())
            return Erro(9, m);
    }

    if (EmBranco(p, "RAZAO"))
        return FaltaPreencher(10, "Informe o nome ou a razão social.", "edtRazao");
    // The caller judges the city, as the choice lives in the form's list and not in the row.
    if (!cidadeValida)
        return FaltaPreencher(11, "Informe uma cidade válida.", "cbCidade");
    for (const TCampoDoCadastro& c : kExigidosAntesDoEmail)
        if (EmBranco(p, c.campo))
            return FaltaPreencher(c.passo, c.texto, c.foco);
    // Step 18 warns without returning, so a missing e-mail does not hold the save back.
    if (EmBranco(p, "EMAIL1") && dialogos.aviso)
        dialogos.aviso(QStringLiteral("Sem e-mail cadastrado"),
                       QStringLiteral("O XML da NF-e é enviado por e-mail. Sem o endereço aqui, o envio terá de ser "
                                      "feito à mão a cada nota."));
    for (const TCampoDoCadastro& c : kExigidosDepoisDoEmail)
        if (EmBranco(p, c.campo))
            return FaltaPreencher(c.passo, c.texto, c.foco);
    // A default failure has tipo Nenhuma and tests as false, which tells the caller to go on.
    return {};
}

// Expects a row that has passed ConferirGravacaoDaPessoa and is open for editing, since fields are
// set before it is posted.
void GravarPessoaConferida(TDados& dados, db::ConjuntoDados& p, const std::function<void()>& limparCaches)
{
    // An empty masked field leaves only its punctuation.
    if (DocumentoVazio(Texto(p, "CNPJ")) && !p.campo(QStringLiteral("CNPJ")).nulo())
        p.campo(QStringLiteral("CNPJ")).limpar();
    // Only an "S" is carried over; any other CCF leaves SPC as it stands.
    if (Texto(p, "CCF").trimmed() == QLatin1String("S"))
        p.campo(QStringLiteral("SPC")).definir(QStringLiteral("S"));
    p.gravar();
    // The commit comes before the caches are cleared, so a reload finds the new data, and an
    // exception in posting or committing leaves them untouched.
    dados.ComitarConexao();
    if (limparCaches)
        limparCaches();
}

namespace {

// The items are identifiers matched exactly, mixed capitals included; the second text is the hint.
// "wsNenhum" has no hint because it stands for no service.
const TServicoCep kServicosCep[] = {
    {"wsBase4you", "Bases4you"},
    {"wsBrasilAPI", "BrasilAPI"},
    {"wsBuscarCep", "BuscarCep"},
    {"wsByjg", "ByJG"},
    {"wsCepAberto", "CEP Aberto"},
    {"wsCeplivre", "CEP Livre"},
    {"wsCorreios", "Correios"},
    {"wsCorrreiosSigep", "Correios SIGEP"},
    {"wsKingHost", "KingHost"},
    {"wsNenhum", ""},
    {"WsOpenCep", "OpenCep"},
    {"wsRepublicaVirtual", "República Virtual"},
    {"wsRNSolucoes", "RN Soluções"},
    {"wsViaCEP", "ViaCEP"},
    {"wsWSCep", "WSCep"},
    {"wsDevMedia", "DevMedia"},
};

} // namespace

std::span<const TServicoCep> ServicosDeCepDoCadastro()
{
    return kServicosCep;
}

// Works by exclusion: an item absent from the list, even an empty one, also answers true.
bool ServicoDeCepConsulta(const QString& item)
{
    return item != QLatin1String("wsNenhum");
}

QString DicaDoServicoDeCep(const QString& item)
{
    return QStringLiteral("Serviço de busca de CEP: ") + item + QStringLiteral(". Clique para trocar.");
}

QString PerguntaDaAjuda(TTemaDeAjuda tema)
{
    return tema == TTemaDeAjuda::RegimeTributario ? QStringLiteral("REGIME TRIBUTARIO")
                                                  : QStringLiteral("TIPO DE CONTRIBUINTE");
}

// A stored answer fills title and text alone, leaving details and note empty; the built-in texts
// fill all four.
TAjudaDoCadastro AjudaDoCadastro(TTemaDeAjuda tema, const QString& resposta, const QString& selecionado)
{
    TAjudaDoCadastro a;
    // An answer that begins with "Ainda N" is treated like a blank one and gives way to the
    // built-in text. The comparison is case-sensitive.
    if (!resposta.trimmed().isEmpty() && !resposta.startsWith(QLatin1String("Ainda N"))) {
        a.titulo = PerguntaDaAjuda(tema);
        a.texto = resposta;
        return a;
    }
    if (tema == TTemaDeAjuda::RegimeTributario) {
        a.titulo = QStringLiteral("Regime Tributário");
        a.texto = QStringLiteral("É o regime DESTA pessoa (o cliente ou o fornecedor), não o da sua empresa — o seu "
                                 "fica no cadastro da Empresa (Configurações > Empresa).");
        a.detalhes = {QStringLiteral("SIMPLES — optante pelo Simples Nacional."),
                      QStringLiteral("NORMAL — Lucro Presumido, Lucro Real ou qualquer regime fora do Simples."),
                      QString(),
                      QStringLiteral("Apertando F2 no CPF/CNPJ o sistema consulta a Sefaz e preenche este campo e a "
                                     "Inscrição Estadual sozinho.")};
        a.nota = QStringLiteral("O imposto da nota não sai daqui: quem manda é a tributação do produto e o regime da "
                                "sua empresa. Aqui é informação de cadastro, e o preenchimento é obrigatório para "
                                "gravar.");
        return a;
    }
    a.titulo = QStringLiteral("Tipo de Contribuinte");
    a.texto = QStringLiteral("Diz se esta pessoa é inscrita no ICMS. É o que decide se a nota fiscal leva ou omite a "
                             "Inscrição Estadual dela — errar aqui faz a Sefaz recusar a nota.");
    // The chosen type appears only in this topic's built-in text; the tax regime help ignores it.
    if (!selecionado.isEmpty())
        a.texto += QStringLiteral("\r\n\r\nSelecionado agora: ") + selecionado + QStringLiteral(".");
    a.detalhes = {
        QStringLiteral("CONTRIBUINTE — tem Inscrição Estadual, e ela vai na nota."),
        QStringLiteral("ISENTO — é contribuinte, mas dispensado de inscrição."),
        QStringLiteral("NÃO CONTRIBUINTE — pessoa física comum, órgão público ou empresa sem inscrição. A nota sai "
                       "sem a Inscrição Estadual."),
        QString(),
        QStringLiteral("Cadastro com CPF e sem Inscrição Estadual é sempre tratado como não contribuinte, mesmo que "
                       "aqui diga outra coisa."),
        QStringLiteral("Tipo em branco (cadastro antigo) ou CONTRIBUINTE sem Inscrição Estadual: a nota sai como não "
                       "contribuinte, sem a IE."),
        QStringLiteral("Na venda para outro estado, só o não contribuinte recebe a partilha do ICMS (DIFAL)."),
    };
    a.nota = QStringLiteral("CONTRIBUINTE exige a Inscrição Estadual preenchida; ISENTO e NÃO CONTRIBUINTE exigem o "
                            "campo vazio — a tela recusa gravar fora disso.");
    return a;
}

QStringList TamanhosEspeciais()
{
    QStringList r;
    // Both ends are included, giving ten sizes from "44" to "53".
    for (int t = 44; t <= 53; ++t)
        r << QString::number(t);
    return r;
}

QStringList ModelosPreferidos()
{
    return {QStringLiteral("BLUSA"),      QStringLiteral("BOTA"),     QStringLiteral("CAMISETA"),
            QStringLiteral("CHINELO"),    QStringLiteral("CINTO"),    QStringLiteral("COTURNO"),
            QStringLiteral("JARDINEIRA"), QStringLiteral("LINGERIE"), QStringLiteral("SAPATO"),
            QStringLiteral("SHORT"),      QStringLiteral("TENIS"),    QStringLiteral("VESTIDO")};
}

QStringList CoresPreferidas()
{
    return {QStringLiteral("AMARELO"),   QStringLiteral("AZUL"),    QStringLiteral("BRANCO"),
            QStringLiteral("CAMUFLADO"), QStringLiteral("CINZA"),   QStringLiteral("ESTAMPADO"),
            QStringLiteral("LARANJA"),   QStringLiteral("LILAS"),   QStringLiteral("MARROM"),
            QStringLiteral("PRETO"),     QStringLiteral("ROSA"),    QStringLiteral("ROXO"),
            QStringLiteral("VERDE"),     QStringLiteral("VERMELHO")};
}

} // namespace kalvo
