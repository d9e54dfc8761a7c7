/*
 * Fills a person's row with company data obtained through the caller's callbacks. Type check,
 * validation and registry lookup come before the row enters edit mode, so a failure there leaves
 * it untouched. The city code, the IE step and the postal-code step follow the field writes
 * because they read the new values. Nothing here posts the row.
 */
#include "people/uPreenchimentoCadPessoa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "people/uRegrasCadPessoa.h"
#include "platform/db/ConjuntoDados.h"

namespace kalvo {

namespace {

// Keeps letters as well as digits, so a CNPJ containing letters survives the removal of its
// punctuation.
QString LetrasEDigitos(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c.isLetterOrNumber())
            r += c;
    return r;
}

} // namespace

TResultadoDoCNPJ PreencherPeloCNPJ(TDados& dados, db::ConjuntoDados& p, const TPassosDoCNPJ& passos)
{
    TResultadoDoCNPJ r;
    const QString documento = p.campo(QStringLiteral("CNPJ")).comoTexto();
    if (p.campo(QStringLiteral("TIPO")).comoTexto() != QString::fromUtf8(kPessoaJuridica)) {
        r.fisica = true;
        return r;
    }
    if (const QString m = ValidarCNPJDoCadastro(documento); !m.isEmpty())
        throw Exception(m);
    // This callback must be set: unlike the other two it is called without a test, and an empty
    // std::function throws.
    const TDadosDoCNPJ c = passos.buscar(LetrasEDigitos(documento).toUpper());

    if (!p.editando())
        p.editar();
    // An empty answer also overwrites what the field held.
    const auto definir = [&p](const char* campo, const QString& valor) {
        p.campo(QString::fromLatin1(campo)).definir(valor.toUpper());
    };
    definir("RAZAO", c.razao);
    definir("FANTASIA", c.fantasia.trimmed().isEmpty() ? c.razao : c.fantasia);
    definir("ENDERECO", c.logradouro);
    definir("NUMERO", c.numero);
    definir("BAIRRO", c.bairro);
    definir("MUNICIPIO", c.municipio);
    definir("UF", c.uf);
    definir("CEP", LetrasEDigitos(c.cep));
    definir("EMAIL1", c.email);
    // Reads both values back from the row, so the city is looked up by its upper-case name.
    p.campo(QStringLiteral("CODMUN"))
        .definir(dados.BuscaCodigoIbge(p.campo(QStringLiteral("MUNICIPIO")).comoTexto(),
                                       p.campo(QStringLiteral("UF")).comoTexto()));
    const QString uf = p.campo(QStringLiteral("UF")).comoTexto();
    // When the step is unset the reason stays empty, exactly as after a success.
    if (passos.consultaIE)
        r.motivoDaIE = passos.consultaIE(documento, uf);
    if (passos.buscarCEP)
        passos.buscarCEP(p.campo(QStringLiteral("CEP")).comoTexto());
    return r;
}

QString TextoDaIENaoConsultada(const QString& uf)
{
    return QStringLiteral("A Sefaz de ") + uf
           + QStringLiteral(
               " não devolveu a Inscrição Estadual deste CNPJ. Os demais dados foram preenchidos.\r\n\r\n"
               "Se o cliente for contribuinte, preencha a IE à mão. Essa consulta usa o certificado digital "
               "da empresa: sem ele configurado ela não é feita.");
}

QStringList LinhasDoMotivo(const QString& motivo)
{
    QString t = motivo;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty reason still gives one empty line, not an empty list.
    return t.split(u'\n');
}

} // namespace kalvo
