/*
 * Checks, fills and saves a carrier's row through the dataset it is handed. The save's checks read
 * columns through a callback, so they need no dataset and change nothing; GravarTransportadora
 * does not run them, so its caller must do so first. The postal-code and CNPJ fills put the row in
 * edit and write upper-case fields without posting, and both set the city code last because it is
 * looked up from the city and state just written. The CNPJ lookup itself is a function held in one
 * shared object that must be bound before a search.
 */
#include "nfe_form/uRegrasCadTransp.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvValidador.h"
#include "log/uLogOperacao.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/ConjuntoDados.h"

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Cadastros");

// The kind is a reference, not a copy, so a row must name a string that lives as long as the
// table, as the header's constants do.
struct MascaraDaPessoa {
    const QString& pessoa;
    const char* mascara;
};
// Qt's mask letters: 0 a digit, n a letter or digit (both optional), ">" upper case.
const MascaraDaPessoa kMascaras[] = {
    {kJuridica, ">nn.nnn.nnn/nnnn-00; "},
};
const char* const kMascaraCPF = "000.000.000-00; ";

// The fields that must not be blank, in the order they are checked.
struct Exigido {
    const char* coluna;
    const char* texto;
};
// PESSOA comes first because its value later chooses the document validator. The column name is
// also what a refusal returns as its focus.
const Exigido kAntesDosDocumentos[] = {
    {"PESSOA", "Escolha se a transportadora é pessoa física ou jurídica."},
    {"CNPJ", "Digite o CPF ou o CNPJ."},
    {"NOME", "Digite o nome do proprietário."},
};
const Exigido kEndereco[] = {
    {"ENDERECO", "Digite o endereço."},
    {"BAIRRO", "Digite o bairro."},
    {"CIDADE", "Escolha a cidade."},
    {"UF", "Escolha a UF."},
};

void Definir(db::ConjuntoDados& q, const char* coluna, const QVariant& valor)
{
    q.campo(QString::fromLatin1(coluna)).definir(valor);
}

QString Texto(db::ConjuntoDados& q, const char* coluna)
{
    return q.campo(QString::fromLatin1(coluna)).comoTexto();
}

// The city code of the program's own table; `codigo` when it does not know the city.
void DefinirCodigoDaCidade(TDados& dados, db::ConjuntoDados& q, int codigo)
{
    // Reads the city and state back from the row, so both must already be written; called earlier,
    // it would look up the previous city. A result of 0 means the table does not know the city.
    const int daTabela = dados.BuscaCodigoIbge(Texto(q, "CIDADE"), Texto(q, "UF"));
    Definir(q, "COD_CIDADE", daTabela != 0 ? daTabela : codigo);
}

} // namespace

// One instance for the whole program, built on the first call. The reference is writable, so a
// binding made through it is seen by later searches.
TLigacoesCadTransp& LigacoesCadTransp()
{
    static TLigacoesCadTransp ligacoes;
    return ligacoes;
}

// The comparison is exact, so a blank or unknown kind gets the CPF mask.
QString MascaraDoDocumento(const QString& pessoa)
{
    for (const auto& m : kMascaras)
        if (m.pessoa == pessoa)
            return QString::fromLatin1(m.mascara);
    return QString::fromLatin1(kMascaraCPF);
}

// Letters are kept because the CNPJ mask accepts them: "12.abc.345/01de-35" becomes
// "12ABC34501DE35". A mask with nothing typed gives an empty string.
QString DigitosDoDocumento(const QString& documento)
{
    QString s;
    for (const QChar c : documento)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    return s;
}

// Stops at the first refusal: required fields ahead of the documents, then the document
// validators, then the address. The default result, with falhou false, means nothing was refused.
TConferenciaTransp ConferirTransportadora(const std::function<QString(const QString& coluna)>& valor)
{
    const auto campo = [&valor](const char* coluna) { return valor(QString::fromLatin1(coluna)); };
    const auto falta = [](const Exigido& e) {
        return TConferenciaTransp{true, {false, QString::fromUtf8(e.texto), QString::fromLatin1(e.coluna)}};
    };
    const auto vazio = [&campo](const Exigido& e) {
        const QString v = campo(e.coluna).trimmed();
        // A mask's punctuation alone is no document.
        return QByteArray(e.coluna) == "CNPJ" ? DigitosDoDocumento(v).isEmpty() : v.isEmpty();
    };
    for (const Exigido& e : kAntesDosDocumentos)
        if (vazio(e))
            return falta(e);

    const QString pessoa = campo("PESSOA").trimmed();
    const QString documento = campo("CNPJ").trimmed();
    QString recusa;
    if (pessoa == kFisica && documento != QLatin1String("000.000.000-00"))
        recusa = TKvValidador::ValidarCPF(documento);
    else if (pessoa == kJuridica && documento != QLatin1String("00.000.000/0000-00"))
        recusa = TKvValidador::ValidarCNPJ(documento);
    // The IE is optional, so a blank one is not validated. It is looked at only when the CNPJ
    // brought no refusal, which keeps the first message.
    if (recusa.isEmpty() && pessoa == kJuridica && !campo("IE").trimmed().isEmpty())
        recusa = TKvValidador::ValidarIE(campo("IE").trimmed(), campo("UF").trimmed());
    if (!recusa.isEmpty())
        return {true, {true, recusa, QStringLiteral("CNPJ")}};

    for (const Exigido& e : kEndereco)
        if (vazio(e))
            return falta(e);
    return {};
}

// Does nothing outside an edit, and a nickname already typed is never overwritten.
void CopiarApelido(db::ConjuntoDados& q)
{
    if (q.editando() && Texto(q, "APELIDO").trimmed().isEmpty())
        Definir(q, "APELIDO", Texto(q, "NOME"));
}

void AplicarCEPNaTransportadora(TDados& dados, db::ConjuntoDados& q, const TKvEndereco& e)
{
    if (!q.editando())
        q.editar();
    // The trim removes the joining blank when the answer lacks the street type or the street name.
    Definir(q, "ENDERECO", (e.Tipo_Logradouro + u' ' + e.Logradouro).trimmed().toUpper());
    Definir(q, "BAIRRO", e.Bairro.toUpper());
    Definir(q, "CIDADE", e.Municipio.toUpper());
    Definir(q, "UF", e.UF.toUpper());
    // A code that is blank or not a number converts to 0, which is then stored if the city table
    // does not know the city either.
    DefinirCodigoDaCidade(dados, q, e.IBGE_Municipio.trimmed().toInt());
}

// The document is validated and the registry asked before the row enters edit, so a refusal or a
// failed search leaves the row as it was.
void BuscarCNPJDaTransportadora(TDados& dados, db::ConjuntoDados& q)
{
    const QString documento = Texto(q, "CNPJ");
    if (const QString recusa = TKvValidador::ValidarCNPJ(documento); !recusa.isEmpty())
        throw Exception(recusa);
    const QString digitos = DigitosDoDocumento(documento);
    LogPasso(kArea, QStringLiteral("transportadora: busca de CNPJ"), digitos);
    const auto& busca = LigacoesCadTransp().BuscaCNPJ;
    // Calling an unbound std::function would raise a technical error, so the operator gets a
    // readable message instead.
    if (!busca)
        throw Exception(QStringLiteral("A busca de CNPJ na Receita não está disponível neste programa. Preencha os "
                                       "dados à mão."));
    const TRespostaCNPJ r = busca(digitos);
    if (!q.editando())
        q.editar();
    Definir(q, "NOME", r.razao.toUpper());
    Definir(q, "ENDERECO", r.logradouro.toUpper());
    Definir(q, "NUMERO", r.numero.toUpper());
    Definir(q, "BAIRRO", r.bairro.toUpper());
    Definir(q, "CIDADE", r.municipio.toUpper());
    Definir(q, "UF", r.uf.toUpper());
    Definir(q, "CEP", DigitosDoDocumento(r.cep));
    // The registry's answer carries no city code, so 0 is the fallback when the city table has no
    // match.
    DefinirCodigoDaCidade(dados, q, 0);
}

// Fills only columns that are still null, so values already chosen survive and a second call, such
// as the one at saving, changes nothing.
void PrepararTransportadoraNova(TDados& dados, db::ConjuntoDados& q)
{
    if (q.estado() != db::EstadoDados::Inserindo)
        return;
    if (q.campo(QStringLiteral("EMPRESA")).nulo())
        Definir(q, "EMPRESA", dados.idEmpresa);
    if (q.campo(QStringLiteral("ATIVO")).nulo())
        Definir(q, "ATIVO", QStringLiteral("S"));
}

// The defaults must be in the row before it is posted, and the commit follows the post. The code
// is read for the log only after both, and an exception in either skips the log line.
void GravarTransportadora(TDados& dados, db::ConjuntoDados& q)
{
    PrepararTransportadoraNova(dados, q);
    q.gravar();
    dados.ComitarConexao();
    LogInfo(kArea, QStringLiteral("transportadora gravada"), QStringLiteral("codigo=") + Texto(q, "CODIGO"));
}

} // namespace kalvo
