/*
 * Looks people up by document or name and inserts a new natural person when none has the given
 * CPF. Buscar rebuilds one query object owned by the class and leaves it open, and callers read
 * the rows through qryBusca(). Cadastrar stands apart from that query: it validates, looks for the
 * document, and only then writes through GravarAtomico. Both paths compare documents without
 * punctuation, so stored values match in either format.
 */
#include "people/uIdentificacaoDeCliente.h"

#include "data/module/uDados.h"
#include "dfe/codes/KvValidador.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "platform/db/Conexao.h"

#include <QVariant>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Pessoas");

// CNPJ holds a CPF or a CNPJ with or without its punctuation.
const char* const kDocumentoSemPontos = "replace(replace(replace(coalesce(CNPJ, ''), '.', ''), '-', ''), '/', '')";

// Gives an empty text when the company dataset is closed or has no row, so callers need no check
// of their own.
QString CampoDaEmpresa(TDados& d, const char* campo)
{
    auto& e = d.qryEmpresa();
    if (!e.ativo() || e.vazio())
        return {};
    return e.campo(QString::fromLatin1(campo)).comoTexto().trimmed();
}

// Turns an empty text into a null variant, so an absent phone, state or city is not bound as an
// empty string.
QVariant TextoOuNulo(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// Needed after a cut: when the 50th character of a name is a space, left(50) would end in a blank
// although the full name was trimmed.
QString SemBrancosAoFim(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

// Only a reference to dados is kept, so it must outlive this object; the query is owned here.
TIdentificacaoDeCliente::TIdentificacaoDeCliente(TDados& dados) : FDados(dados), FBusca(dados.ConsultaDeCadastro()) {}

// Defined here because the header only declares ConsultaDados, and unique_ptr needs the complete
// type to delete it.
TIdentificacaoDeCliente::~TIdentificacaoDeCliente() = default;

db::ConsultaDados& TIdentificacaoDeCliente::qryBusca() const
{
    return *FBusca;
}

// Compares with '0' to '9' instead of using isDigit, which would also let through digits of other
// scripts.
QString TIdentificacaoDeCliente::SoDigitos(const QString& texto)
{
    QString r;
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

bool TIdentificacaoDeCliente::CPFValido(const QString& digitos)
{
    // Expects bare digits: "123.456.789-09" fails on its length of 14. An empty message from
    // ValidarCPF means it is valid.
    return digitos.size() == 11 && SoDigitos(digitos) == digitos && TKvValidador::ValidarCPF(digitos).isEmpty();
}

bool TIdentificacaoDeCliente::BuscaPorDocumento(const QString& texto)
{
    return SoDigitos(texto.trimmed()).size() >= 11;
}

void TIdentificacaoDeCliente::Buscar(const QString& texto)
{
    const QString t = texto.trimmed();
    const bool documento = BuscaPorDocumento(t);
    // Reopened before the read below, so the default customer is taken from the current settings.
    // Without a settings row it is 0, and the search then excludes only code 0.
    FDados.ReabrirConfiguracaoDoCaixa();
    const auto& cfg = FDados.qryConfig();
    const qint64 padrao = cfg.ativo() && !cfg.vazio() ? cfg.campo(QStringLiteral("CLIENTE_PADRAO")).comoInteiro() : 0;
    // A document must match whole, with punctuation removed on both sides, while a name matches
    // anywhere in RAZAO. Only these fixed texts enter the statement; what was typed goes in as a
    // parameter.
    const QString filtro = documento ? QString::fromLatin1(kDocumentoSemPontos) + QStringLiteral(" = :BUSCA")
                                     : QStringLiteral("RAZAO containing :BUSCA");
    auto& q = *FBusca;
    q.fechar();
    q.definirSql(QStringLiteral("select first 100 CODIGO, RAZAO, CNPJ, FONE1 from PESSOA "
                                "where coalesce(ATIVO, 'S') = 'S' and CODIGO <> :PADRAO and ")
                 + filtro + QStringLiteral(" order by RAZAO"));
    q.param(QStringLiteral("PADRAO"), padrao);
    q.param(QStringLiteral("BUSCA"), documento ? SoDigitos(t) : t);
    q.abrir();
    // Set after the query has opened, so a failed first search leaves Buscou() false.
    FBuscou = true;
}

// The refusals come first and touch no data. For a short name or an invalid CPF the result carries
// code 0 and no name.
TIdentificacaoDeCliente::TCadastro
TIdentificacaoDeCliente::Cadastrar(const QString& nomeDigitado, const QString& cpfDigitado, const QString& foneDigitado)
{
    const QString nome = nomeDigitado.trimmed();
    const QString cpf = SoDigitos(cpfDigitado);
    const QString fone = SoDigitos(foneDigitado.trimmed()).left(14);
    if (nome.size() < 3)
        return {deNomeCurto};
    if (!CPFValido(cpf))
        return {deCPFInvalido};

    // The lookup, the insert and the confirmation share this one transaction.
    db::Transacao& tr = FDados.Transacao();
    {
        db::Consulta existe(tr, QStringLiteral("select first 1 CODIGO, RAZAO from PESSOA where ")
                                    + QString::fromLatin1(kDocumentoSemPontos) + QStringLiteral(" = :CPF"));
        existe.param(QStringLiteral("CPF"), cpf);
        existe.executar();
        if (!existe.vazia())
            return {deExistente, existe.campo(0).comoInteiro(), existe.campo(1).comoTexto().trimmed()};
    }

    // Stored with punctuation: 12345678909 becomes 123.456.789-09. The fixed positions rely on the
    // eleven digits checked above.
    const QString formatado = cpf.left(3) + u'.' + cpf.mid(3, 3) + u'.' + cpf.mid(6, 3) + u'-' + cpf.mid(9, 2);
    // No address is asked for, so state and city come from the company's own row; without one they
    // are written as null.
    const auto& e = FDados.qryEmpresa();
    const bool temEmpresa = e.ativo() && !e.vazio();
    const db::Valor empresa = temEmpresa ? e.campo(QStringLiteral("CODIGO")).valor() : db::Valor();
    const qint64 cidade = temEmpresa ? e.campo(QStringLiteral("ID_CIDADE")).comoInteiro() : 0;
    const QString uf = CampoDaEmpresa(FDados, "UF").left(2);
    const QString municipio = CampoDaEmpresa(FDados, "CIDADE").left(35);
    // Lives outside the lambdas because the first assigns it, and the second and the final result
    // read it.
    qint64 codigo = 0;
    // One unit of work: a failed insert or commit leaves nothing behind for a later commit.
    FDados.GravarAtomico(
        QStringLiteral("cadastro expresso de cliente"),
        [&] {
            codigo = FDados.Numerador(QStringLiteral("PESSOA"), QStringLiteral("CODIGO"));
            LogPasso(kArea, QStringLiteral("cadastro expresso de cliente"),
                     QStringLiteral("gravando o codigo %1").arg(codigo));
            db::Consulta ins(
                tr,
                QStringLiteral(
                    "insert into PESSOA (CODIGO, REFERENCIA, EMPRESA, TIPO, RAZAO, FANTASIA, CNPJ, IE, FONE1, UF, "
                    "CODMUN, "
                    "MUNICIPIO, CLI, FORN, FUN, FAB, TRAN, ADM, ATIVO, ISENTO, LIMITE, SALARIO, CCF, SPC, FATURA, "
                    "CHEQUE) "
                    "values (:CODIGO, :REFERENCIA, :EMPRESA, :TIPO, :RAZAO, :FANTASIA, :CNPJ, '', :FONE, :UF, :CODMUN, "
                    ":MUNICIPIO, 'S', 'N', 'N', 'N', 'N', 'N', 'S', '2', 0, 0, 'N', 'N', 'N', 'N')"));
            ins.param(QStringLiteral("CODIGO"), codigo);
            ins.param(QStringLiteral("REFERENCIA"), codigo);
            ins.param(QStringLiteral("EMPRESA"), empresa);
            ins.param(QStringLiteral("TIPO"), QStringLiteral("FÍSICA"));
            ins.param(QStringLiteral("RAZAO"), SemBrancosAoFim(nome.left(100)));
            ins.param(QStringLiteral("FANTASIA"), SemBrancosAoFim(nome.left(50)));
            ins.param(QStringLiteral("CNPJ"), formatado);
            ins.param(QStringLiteral("FONE"), TextoOuNulo(fone));
            ins.param(QStringLiteral("UF"), TextoOuNulo(uf));
            ins.param(QStringLiteral("CODMUN"), cidade == 0 ? QVariant() : QVariant(cidade));
            ins.param(QStringLiteral("MUNICIPIO"), TextoOuNulo(municipio));
            ins.executar();
        },
        [&] {
            // Tests code and document together, so another person's row under that code would not
            // count as this one. A count returns one row even when nothing matches, so the field
            // can be read directly.
            db::Consulta c(tr, QStringLiteral("select count(*) from PESSOA where CODIGO = :C and CNPJ = :D"));
            c.param(QStringLiteral("C"), codigo);
            c.param(QStringLiteral("D"), formatado);
            c.executar();
            return c.campo(0).comoInteiro() > 0;
        });
    // Reached only when GravarAtomico returns normally; an exception skips both the log and the
    // result.
    LogInfo(kArea, QStringLiteral("cadastro expresso de cliente"), QStringLiteral("cliente %1 cadastrado").arg(codigo));
    return {deCadastrado, codigo, nome};
}

} // namespace kalvo
