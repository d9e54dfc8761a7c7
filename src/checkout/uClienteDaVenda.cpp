// The customer of the sale on the payment screen.

#include "checkout/uClienteDaVenda.h"

#include "checkout/uFechaVenda.h"
#include "checkout/uFechaVendaEstado.h"
#include "data/module/uDados.h"
#include "dfe/codes/KvValidador.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"
#include "sale/uPrecoVenda.h"

#include <algorithm>

namespace kalvo {

using namespace fechamento;

namespace {

// Keeps the digits in their order and drops the rest: "123.456.789-09" becomes "12345678909".
QString SoDigitos(const QString& s)
{
    QString r;
    for (const QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

} // namespace

QString CpfQueEscolheCliente(const QString& cpfNota, qint64 idCliente, qint64 clientePadrao)
{
    const QString cpf = SoDigitos(cpfNota.trimmed());
    if (cpf.size() != 11 || idCliente != clientePadrao)
        return {};
    return cpf;
}

// With "ana" the name pattern is "%ana%" by part and "ana%" otherwise. The document pattern is
// anchored at the start in both modes, and punctuation counts towards its 14 characters:
// "12.345.678/0001-90" searches "12.345.678/000%".
TPadroesDaBusca PadroesDaBuscaDeCliente(const QString& texto, bool pesquisaPorParte)
{
    const QString pct = QStringLiteral("%");
    return {pesquisaPorParte ? pct + texto + pct : texto + pct, texto.left(14) + pct};
}

// A hidden list keeps the struct's defaults, card height 58 included. Three found give a list of
// 3*24+30 = 102 and a card of 168; nine are cut to five rows, 150 and 216; none shows the label
// with no list and a card of 82.
TTamanhoDoCartaoCliente TamanhoDoCartaoCliente(bool listaVisivel, int encontrados)
{
    TTamanhoDoCartaoCliente t;
    if (!listaVisivel)
        return t;
    t.Linhas = std::clamp(encontrados, 0, 5);
    t.RotuloSemCliente = t.Linhas == 0;
    t.AlturaLista = t.Linhas > 0 ? t.Linhas * 24 + 30 : 0;
    t.AlturaCartao = t.Linhas > 0 ? t.Linhas * 24 + 96 : 82;
    return t;
}

QString TextoDaReprecificacao(int itens)
{
    if (itens <= 0)
        return {};
    if (itens == 1)
        return QStringLiteral("1 item foi reprecificado pela tabela de preco do cliente.");
    return QStringLiteral("%1 itens foram reprecificados pela tabela de preco do cliente.").arg(itens);
}

TLegendaDoCliente LegendaDoCliente(Currency saldo)
{
    if (saldo > Currency::FromScaled(5, -3))
        return {QStringLiteral("Cliente possui CRÉDITO de R$") + saldo.ToString(2, true) +
                    QStringLiteral(" — use a forma CRÉDITO CLIENTE"),
                true};
    return {QStringLiteral("F2 · Cliente"), false};
}

QString FaltasDoCadastroParaNFe(const TCadastroParaNFe& c)
{
    QString f;
    // The condition passed is the gap itself: true adds the line.
    const auto falta = [&](bool cond, const char* linha) {
        if (cond)
            f += QString::fromUtf8(linha) + QLatin1Char('\n');
    };
    // The state registration is demanded just when the exemption field is exactly "0"; another
    // value, even an empty one, waives it.
    falta(c.Ie.trimmed().isEmpty() && c.Isento.trimmed() == QLatin1String("0"),
          "• Inscrição Estadual obrigatória ou marcar cliente como ISENTO");
    falta(c.Endereco.trimmed().isEmpty(), "• Endereço obrigatório");
    falta(c.Numero.trimmed().isEmpty(), "• Número do endereço obrigatório");
    falta(c.Bairro.trimmed().isEmpty(), "• Bairro obrigatório");
    const QString cep = c.Cep.trimmed();
    // Two tests because they catch different input: "12345-678" has eight digits but nine
    // characters, and "1234567A" has eight characters but seven digits. Both are refused.
    falta(cep.size() != 8 || SoDigitos(cep).size() != 8, "• CEP inválido (deve ter 8 dígitos)");
    falta(c.Municipio.trimmed().isEmpty(), "• Município obrigatório");
    falta(c.Uf.trimmed().size() != 2, "• UF obrigatória");
    falta(c.CodMun == 0, "• Código IBGE do município obrigatório");
    return f;
}

qint64 PessoaDoCpfDigitado(int empresa, qint64 clientePadrao, const QString& cpf)
{
    const QString liga =
        db::LerValor(Tr(), QStringLiteral("select coalesce(VINCULA_CLIENTE_CPF, 'S') FL from VENDAS_PARAMETROS where EMPRESA = :E"),
                     [&](db::Consulta& q) { q.param(QStringLiteral("E"), empresa); })
            .comoTexto()
            .trimmed()
            .toUpper();
    // No parameters row reads as null: the link stays on, as the null flag does.
    if (liga == QLatin1String("N"))
        return 0;
    // The registered document loses dots, dashes and slashes before the comparison, so cpf must
    // arrive as bare digits, as CpfQueEscolheCliente returns it.
    db::Consulta q(Tr(), QStringLiteral(
        "select CODIGO, RAZAO from PESSOA where coalesce(ATIVO, 'S') = 'S' and CODIGO <> :PAD and "
        "replace(replace(replace(coalesce(CNPJ, ''), '.', ''), '-', ''), '/', '') = :CPF"));
    q.param(QStringLiteral("PAD"), clientePadrao);
    q.param(QStringLiteral("CPF"), cpf);
    q.executar();
    // Two people sharing the document give 0, so the sale is not tied to whichever row came first.
    return q.quantidadeDeLinhas() == 1 ? q.campo(0).comoInteiro() : 0;
}

// Loads the person's row and leaves the judging to FaltasDoCadastroParaNFe; success is simply an
// empty list of gaps. What faltas held before is replaced in both outcomes.
bool ClienteCompletoParaNFe(qint64 cliente, QString& faltas)
{
    db::Consulta q(Tr(), QStringLiteral("SELECT IE, ISENTO, ENDERECO, NUMERO, BAIRRO, CEP, MUNICIPIO, UF, "
                                        "CODMUN, EMAIL1 FROM PESSOA WHERE CODIGO=:ID"));
    q.param(QStringLiteral("ID"), cliente);
    q.executar();
    if (q.vazia()) {
        faltas = QStringLiteral("Cliente não encontrado no cadastro.");
        return false;
    }
    TCadastroParaNFe c;
    c.Ie = q.campo(0).comoTexto();
    c.Isento = q.campo(1).comoTexto();
    c.Endereco = q.campo(2).comoTexto();
    c.Numero = q.campo(3).comoTexto();
    c.Bairro = q.campo(4).comoTexto();
    c.Cep = q.campo(5).comoTexto();
    c.Municipio = q.campo(6).comoTexto();
    c.Uf = q.campo(7).comoTexto();
    c.CodMun = q.campo(8).comoInteiro();
    faltas = FaltasDoCadastroParaNFe(c);
    return faltas.isEmpty();
}

// The digit count picks the check: 14 as CNPJ, 11 as CPF, and another length fails outright. The
// validator answers with an error text, so empty means valid.
bool DocumentoClienteValido(qint64 idCliente, qint64 clientePadrao, const QString& cnpjDoCliente)
{
    if (idCliente <= 0 || idCliente == clientePadrao)
        return false;
    const QString doc = SoDigitos(cnpjDoCliente);
    if (doc.size() == 14)
        return TKvValidador::ValidarCNPJ(doc).isEmpty();
    if (doc.size() == 11)
        return TKvValidador::ValidarCPF(doc).isEmpty();
    return false;
}

QString AplicarTabelaDoCliente(TFechaVenda& fv)
{
    if (!TabelaDePrecoAtiva())
        return {};
    fv.AcertarTabelaDoCliente();
    // The sale has to be stored before the repricing, which receives just its code and customer.
    // An open edit is saved through the sale object; otherwise the transaction is committed
    // directly.
    if (fv.Editando())
        fv.GravarVenda();
    else
        Comitar();
    const int itens = ReprecificarVendaPeloCliente(fv.Venda().Codigo, int(fv.Venda().IdCliente));
    if (itens <= 0)
        return {};
    // The items changed in the database behind fv, so the sale is reread first; the payments are
    // then redone over the new prices.
    fv.RelerVenda();
    fv.RefazerPagamentos();
    return TextoDaReprecificacao(itens);
}

QString TornarClienteDaVenda(TFechaVenda& fv, qint64 pessoa, const QString& razao)
{
    // The update below bypasses fv, so an open edit is saved first and the reread does not run
    // over it.
    if (fv.Editando())
        fv.GravarVenda();
    db::Consulta q(Tr(), QStringLiteral("update VENDAS_MASTER set ID_CLIENTE = :C, NOME = :N where CODIGO = :V"));
    q.param(QStringLiteral("C"), pessoa);
    q.param(QStringLiteral("N"), razao);
    q.param(QStringLiteral("V"), fv.Venda().Codigo);
    q.executar();
    Comitar();
    // The table is read from the customer the sale now holds.
    fv.RelerVenda();
    const QString aviso = AplicarTabelaDoCliente(fv);
    LogPasso(kArea, QStringLiteral("relendo a venda com o cliente novo"), QStringLiteral("cliente %1").arg(pessoa));
    // AplicarTabelaDoCliente rereads the sale only when items were repriced; this second reread
    // covers its early returns as well.
    fv.RelerVenda();
    return aviso;
}

// Filters the typed document, finds the person, then hands over to TornarClienteDaVenda. The
// caller must go by the result and not by aviso, which is also empty when the customer changed
// without repricing. A second call finds a customer other than the default and returns false.
bool ClienteDoCpfDaNota(TFechaVenda& fv, QString& aviso)
{
    aviso.clear();
    const qint64 padrao = ConfigDoFechamento().ClientePadrao;
    const QString cpf = CpfQueEscolheCliente(fv.Venda().CpfNota, fv.Venda().IdCliente, padrao);
    if (cpf.isEmpty())
        return false;
    const qint64 pessoa = PessoaDoCpfDigitado(Dados->idEmpresa, padrao, cpf);
    if (pessoa <= 0)
        return false;
    const QString razao =
        db::LerValor(Tr(), QStringLiteral("select RAZAO from PESSOA where CODIGO = :C"),
                     [&](db::Consulta& q) { q.param(QStringLiteral("C"), pessoa); })
            .comoTexto();
    aviso = TornarClienteDaVenda(fv, pessoa, razao);
    return true;
}

} // namespace kalvo
