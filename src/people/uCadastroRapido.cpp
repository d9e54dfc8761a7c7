/*
 * Feeds a short customer form from a one-row PESSOA query. PrepararPessoaRapida sets the query up
 * and must run before AbrirPessoaRapida, which binds the code and leaves the row in edit or
 * insert. The address filler then writes into that same row, while the required-field and
 * duplicate-name checks only read and leave the reaction to their caller.
 */
#include "people/uCadastroRapido.h"

#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "platform/cep/KvCEP.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QVariant>

namespace kalvo {

namespace {

// The order matters: the search stops at the first empty field, so this is the order in which the
// operator is asked.
const TCampoExigido kExigidos[] = {
    {"RAZAO", "Digite o NOME!", "edtNome"},
    {"ENDERECO", "Digite o ENDEREÇO!", "edtEndereco"},
    {"NUMERO", "Digite o NÚMERO!", "edtNumero"},
    {"BAIRRO", "Digite o BAIRRO!", "edtBairro"},
    {"MUNICIPIO", "Digite o MUNICIPIO!", "edtCodMun"},
    {"CEP", "Digite o CEP!", "edtCEP"},
    {"UF", "Digite o UF!", "cbUF"},
};

QString SoDigitos(const QString& s)
{
    // Keeps only ASCII digits, so "(12) 34-5" becomes "12345" and text without digits becomes
    // empty.
    QString r;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

} // namespace

// The result points into the static table, so it stays valid after the call and must not be freed.
const TCampoExigido* PrimeiroCampoFaltando(const std::function<QString(const QString& campo)>& valor)
{
    for (const TCampoExigido& c : kExigidos)
        if (valor(QString::fromLatin1(c.campo)).trimmed().isEmpty())
            return &c;
    return nullptr;
}

void PrepararPessoaRapida(TDados& dados, db::ConsultaDados& q)
{
    q.definirNome(QStringLiteral("qryPessoas"));
    q.definirSql(QStringLiteral("select * from PESSOA where CODIGO = :codigo order by CODIGO"));
    q.definirAtualizacao(QStringLiteral("PESSOA"), {QStringLiteral("CODIGO")});
    const TConjuntosDados& c = dados.Conjuntos();
    // The shared handler runs after the two local defaults, so a field that both of them set ends
    // with the shared value.
    q.aoNovoRegistro = [comum = c.qryPessoas.aoNovoRegistro](db::ConjuntoDados& r) {
        r.campo(QStringLiteral("TIPO")).definir(QStringLiteral("FÍSICA"));
        r.campo(QStringLiteral("CNPJ")).definir(QStringLiteral("000.000.000-00"));
        if (comum)
            comum(r);
    };
    q.antesDeGravar = c.qryPessoas.antesDeGravar;
    q.depoisDeGravar = c.qryPessoas.depoisDeGravar;
}

void AbrirPessoaRapida(db::ConsultaDados& q, qint64 codigo, const QString& celular)
{
    q.fechar();
    q.param(QStringLiteral("codigo"), codigo);
    q.abrir();
    // A code with no row is no error: it leads to a new row, just as for a new customer.
    if (!q.vazio()) {
        q.editar();
        return;
    }
    q.acrescentar();
    q.campo(QStringLiteral("CELULAR1")).definir(SoDigitos(celular));
}

bool NomeDeOutraPessoa(TDados& dados, const QString& razao, qint64 codigo)
{
    // Leaving out the row's own code lets a person be saved again under an unchanged name.
    db::Consulta c(dados.Transacao(),
                   QStringLiteral("select first 1 CODIGO from PESSOA where RAZAO = :RAZAO and CODIGO <> :CODIGO"));
    c.param(QStringLiteral("RAZAO"), razao);
    c.param(QStringLiteral("CODIGO"), codigo);
    c.executar();
    return !c.vazia();
}

void AplicarEnderecoDoCEP(TDados& dados, db::ConjuntoDados& q, const TKvEndereco& e)
{
    if (!q.editando())
        q.editar();
    const auto definir = [&q](const char* campo, const QString& valor) {
        q.campo(QString::fromLatin1(campo)).definir(valor.toUpper());
    };
    // Trimming drops the leading space when the street type is empty; "Rua" and "das Flores" give
    // "RUA DAS FLORES".
    definir("ENDERECO", (e.Tipo_Logradouro + u' ' + e.Logradouro).trimmed());
    definir("BAIRRO", e.Bairro);
    definir("COMPLEMENTO", e.Complemento);
    definir("MUNICIPIO", e.Municipio);
    definir("UF", e.UF);
    bool numero = false;
    const int ibge = e.IBGE_Municipio.trimmed().toInt(&numero);
    // Text that is not a number gives 0. The lookup below reads MUNICIPIO and UF back from the
    // row, so both must be written before it.
    q.campo(QStringLiteral("CODMUN")).definir(numero ? ibge : 0);
    // The service's code gives way to the one of the program's own city table.
    q.campo(QStringLiteral("CODMUN"))
        .definir(dados.BuscaCodigoIbge(q.campo(QStringLiteral("MUNICIPIO")).comoTexto(),
                                       q.campo(QStringLiteral("UF")).comoTexto()));
}

} // namespace kalvo
