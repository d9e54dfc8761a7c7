/*
 * Runs a quick return of a finished sale: a typed or scanned text is classified, the sale is
 * found, and a return header is opened with one row for each item that still has a balance. The
 * user types quantities into those rows, and Finalizar totals them, asks for what the chosen
 * destination needs and passes the return to TDevolucaoController. FDevolucao, FVenda and
 * FFinalizada tie the steps together, so a sale must be loaded before a customer is identified or
 * the return is finalised. The receipt is built as a description with its own SQL, which the free
 * functions at the end turn into printer text.
 */
#include "register/returns/uDevolucaoRapida.h"

#include "base/Excecoes.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "printing/posprinter/KvPosPrinter.h"
#include "printing/posprinter/KvTagProcessor.h"
#include "printing/service/udmImpressao.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Devolucao");
const QString kAtencao = QStringLiteral("Atenção");
const QString kNada = QStringLiteral("Nada encontrado");
const Currency kMeioMilesimo = Currency::FromRaw(5); // 0.0005

QString Moeda(Currency v)
{
    return FormatFloatBR(QStringLiteral(",0.00"), v);
}

// Compares with the ASCII range because QChar::isDigit also accepts digits of other scripts.
// "12.345-6" gives "123456", and a text without digits gives an empty string.
QString SoDigitosDaEntrada(const QString& t)
{
    QString r;
    for (QChar c : t)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// The open company dataset wins; the id kept in Dados is used only while that dataset is closed or
// empty.
int EmpresaAtual()
{
    auto& e = Dados->qryEmpresa();
    if (e.ativo() && !e.vazio())
        return int(e.campo(QStringLiteral("CODIGO")).comoInteiro());
    return Dados->idEmpresa;
}

db::Valor Ler1(const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    return db::LerValor(Dados->Transacao(), sql, ligar);
}

// Does not commit, so several statements can form one unit. Each caller below ends its own group
// with ComitarConexao.
void Executar(const QString& sql, const std::function<void(db::Consulta&)>& ligar)
{
    db::Consulta q(Dados->Transacao(), sql);
    ligar(q);
    q.executar();
}

// The items dataset: only the quantity and the condition are typed.
const char* const kSqlItens = "select dd.CODIGO, dd.FK_PRODUTO, p.DESCRICAO, dd.QTD_VENDIDA,\n"
                              "dd.QTD, dd.PRECO, dd.TOTAL, dd.STATUS_RETORNO\n"
                              "from DEVOLUCAO_DETALHE dd\n"
                              "join PRODUTO p on p.CODIGO = dd.FK_PRODUTO\n"
                              "where dd.FK_DEVOLUCAO = :D\n"
                              "order by dd.CODIGO";

// The typed CPF is a parameter; the stored ones lose their punctuation in the statement, in the
// expressions the migration book indexes. Each side finds its sales by index, so a CPF with few
// sales does not read every sale.
const char* const kSqlVendasPorCpf =
    "select first 30 v.CODIGO, v.DATA_EMISSAO, p.RAZAO, v.TOTAL from "
    "(select x.CODIGO from VENDAS_MASTER x "
    "where replace(replace(replace(x.CPF_NOTA, '.', ''), '-', ''), '/', '') = :T "
    "union select y.CODIGO from PESSOA c join VENDAS_MASTER y on y.ID_CLIENTE = c.CODIGO "
    "where replace(replace(replace(c.CNPJ, '.', ''), '-', ''), '/', '') = :T) a "
    "join VENDAS_MASTER v on v.CODIGO = a.CODIGO "
    "left join PESSOA p on p.CODIGO = v.ID_CLIENTE "
    "where v.SITUACAO = 'F' "
    "order by v.CODIGO desc";

} // namespace

// The order of the tests matters: a key inside a QR text comes first, and only a plain text is
// judged by its digit count. 44 digits are a key, 11 a CPF and 1 to 9 a number; other lengths,
// such as 10 or 12, are not recognised. Letters are ignored, so "Venda 1234" counts as number
// 1234.
TEntradaDevolucao ClassificarEntradaDevolucao(const QString& aEntrada)
{
    using T = TTipoEntradaDevolucao;
    const QString texto = aEntrada.trimmed();
    // A scanned QR code carries the key beside its version, environment and hash.
    static const QRegularExpression qr(QStringLiteral("(?:^|[?&|])(?:p|chNFe)=(\\d{44})(?!\\d)"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Finds the marker without asking for a whole key. Without this test "p=123|2|1" would shrink
    // to the digits 12321 and be looked up as a sale number.
    static const QRegularExpression marca(QStringLiteral("(?:^|[?&|])(?:p|chNFe)="),
                                          QRegularExpression::CaseInsensitiveOption);
    // The lookahead in the pattern refuses a 45th digit, so an overlong run is rejected by the
    // marker test below instead of being cut to 44 digits.
    const QRegularExpressionMatch m = qr.match(texto);
    if (m.hasMatch())
        return {T::Chave, m.captured(1)};
    const QString d = SoDigitosDaEntrada(texto);
    // A QR text without a whole key is no sale number.
    if (marca.match(texto).hasMatch())
        return {T::NaoReconhecida, d};
    if (d.isEmpty())
        return {T::Vazia, d};
    if (d.size() == 44)
        return {T::Chave, d};
    if (d.size() == 11)
        return {T::Cpf, d};
    if (d.size() > 9)
        return {T::NaoReconhecida, d};
    return {T::Numero, d};
}

// Aviso, Info, Confirmar and Sucesso are called without a test, so the caller has to supply them.
// Identificar, Autorizar, Falha, Imprimir and AbrirNFe are tested before use and may be empty; an
// empty Autorizar counts as a refusal.
TDevolucaoRapida::TDevolucaoRapida(TDialogosDevolucaoRapida dialogos) : FDialogos(std::move(dialogos))
{
    FItens = std::make_unique<db::ConsultaDados>(Dados->Transacao(), QString::fromLatin1(kSqlItens));
    FItens->definirNome(QStringLiteral("qryItens"));
    // The query joins PRODUTO, so the dataset has to be told which table receives the changes and
    // which key finds the row.
    FItens->definirAtualizacao(QStringLiteral("DEVOLUCAO_DETALHE"), {QStringLiteral("CODIGO")});
    FItens->antesDeGravar = [this](db::ConjuntoDados&) { AntesDeGravarItem(); };
    // Every saved row is committed on its own, so quantities already entered do not depend on the
    // user reaching Finalizar.
    FItens->depoisDeGravar = [this](db::ConjuntoDados&) {
        Dados->ComitarConexao();
        Avisar();
    };
    // A quantity typed and given up: the totals shown go back with it.
    FItens->depoisDeCancelar = [this](db::ConjuntoDados&) { Avisar(); };
    // Has to run before the sales list is built on the read transaction. The list is only
    // displayed and stays apart from the transaction that writes the return.
    Dados->GarantirTransacaoLeitura();
    FVendas = std::make_unique<db::ConsultaDados>(Dados->TransacaoLeitura(), QString::fromLatin1(kSqlVendasPorCpf));
    FVendas->definirNome(QStringLiteral("qryVendas"));
    FVendas->definirSomenteLeitura(true);
}

TDevolucaoRapida::~TDevolucaoRapida() = default;

db::ConsultaDados& TDevolucaoRapida::qryItens() const
{
    return *FItens;
}

db::ConsultaDados& TDevolucaoRapida::qryVendas() const
{
    return *FVendas;
}

void TDevolucaoRapida::Avisar()
{
    if (AoMudar)
        AoMudar();
}

// Resets the fields only and touches no row in the database; deleting an open return is the work
// of DescartarDevolucaoAberta.
void TDevolucaoRapida::Iniciar()
{
    FVenda = 0;
    FDevolucao = 0;
    FFinalizada = false;
}

// Only a plain number leaves the switch; the other kinds return inside it. aPorNFCe therefore
// matters for numbers alone, choosing between an NFC-e number and a sale code, and is ignored for
// a key or a CPF.
TDesfechoBuscaDevolucao TDevolucaoRapida::Localizar(const QString& aEntrada, bool aPorNFCe)
{
    using T = TTipoEntradaDevolucao;
    using D = TDesfechoBuscaDevolucao;
    const TEntradaDevolucao e = ClassificarEntradaDevolucao(aEntrada);
    switch (e.Tipo) {
    case T::Vazia:
        FDialogos.Aviso(
            QStringLiteral("Falta preencher"),
            QStringLiteral("Bipe a chave da NFC-e do cupom, digite o número da venda ou o CPF do cliente."));
        return D::Nada;
    case T::Chave: {
        // coalesce turns a note without a linked sale into 0, which leads to the "not located"
        // message below.
        const qint64 venda =
            Ler1(QStringLiteral("select first 1 coalesce(FK_VENDA, 0) from NFCE_MASTER where CHAVE = :C"),
                 [&](db::Consulta& q) { q.param(QStringLiteral("C"), e.Digitos); })
                .comoInteiro();
        // CarregarVenda shows a message on each of its refusals, so a false result needs no second
        // one here.
        if (venda > 0)
            return CarregarVenda(venda) ? D::VendaCarregada : D::Nada;
        FDialogos.Info(kNada,
                       QStringLiteral("Chave não localizada nas NFC-e deste banco. Use o número da venda ou o CPF."));
        return D::Nada;
    }
    case T::Cpf:
        return BuscarVendasPorCpf(e.Digitos) ? D::ListaDeVendas : D::Nada;
    case T::NaoReconhecida:
        FDialogos.Aviso(kAtencao, QStringLiteral("Entrada não reconhecida: use a chave (44 dígitos), o número da venda "
                                                 "ou o CPF (11 dígitos)."));
        return D::Nada;
    case T::Numero:
        break;
    }
    // The classifier lets at most 9 digits through as a number, so the conversion cannot overflow.
    const qint64 n = e.Digitos.toLongLong();
    if (aPorNFCe)
        return CarregarPorNFCe(n) ? D::VendaCarregada : D::Nada;
    return CarregarVenda(n) ? D::VendaCarregada : D::Nada;
}

bool TDevolucaoRapida::CarregarPorNFCe(qint64 aNumero)
{
    if (aNumero <= 0) {
        FDialogos.Aviso(kAtencao, QStringLiteral("Número de NFC-e inválido."));
        return false;
    }
    // An NFC-e number can repeat, for instance in another series, so the query keeps to authorised
    // notes of the current company and takes the one with the highest CODIGO.
    const qint64 venda =
        Ler1(
            QStringLiteral("select first 1 coalesce(FK_VENDA, 0) from NFCE_MASTER where NUMERO = :N and SITUACAO = 'T' "
                           "and FKEMPRESA = :E order by CODIGO desc"),
            [&](db::Consulta& q) { q.param(QStringLiteral("N"), aNumero).param(QStringLiteral("E"), EmpresaAtual()); })
            .comoInteiro();
    if (venda > 0)
        return CarregarVenda(venda);
    FDialogos.Info(kNada, QStringLiteral("NFC-e Nº %1 não encontrada (autorizada) nesta empresa. Confira o número no "
                                         "cupom ou busque pelo número da venda.")
                              .arg(aNumero));
    return false;
}

// On success the dataset stays open for the caller to list and pick from. It holds at most 30
// sales, highest code first, and the union in its SQL lists a sale once even when it matches
// through both the note's CPF and the customer's.
bool TDevolucaoRapida::BuscarVendasPorCpf(const QString& aCpf)
{
    // Closed first so that opening it again runs the query with the new parameter.
    FVendas->fechar();
    FVendas->param(QStringLiteral("T"), SoDigitosDaEntrada(aCpf));
    FVendas->abrir();
    if (!FVendas->vazio())
        return true;
    FDialogos.Info(kNada, QStringLiteral("Nenhuma venda finalizada encontrada para este CPF."));
    return false;
}

// All checks come before the first write, so a refused sale leaves the return already on screen as
// it was. Once they pass, an unfinished return is discarded, a new header and its rows are stored,
// and the fields behind the screen texts are filled before Avisar.
bool TDevolucaoRapida::CarregarVenda(qint64 aVenda)
{
    if (aVenda <= 0) {
        FDialogos.Aviso(kAtencao, QStringLiteral("Venda inválida."));
        return false;
    }
    const QString v = QString::number(aVenda);
    db::Consulta s(
        Dados->Transacao(),
        QStringLiteral("select v.DATA_EMISSAO, v.TOTAL, v.SITUACAO, coalesce(v.ID_CLIENTE, 0), "
                       "coalesce(v.CPF_NOTA, ''), coalesce(p.RAZAO, '') from VENDAS_MASTER v left join PESSOA "
                       "p on p.CODIGO = v.ID_CLIENTE where v.CODIGO = :V"));
    s.param(QStringLiteral("V"), aVenda);
    s.executar();
    if (s.eof()) {
        FDialogos.Info(kNada, QStringLiteral("Venda %1 não encontrada.").arg(v));
        return false;
    }
    if (s.campo(2).comoTexto().trimmed() != QLatin1String("F")) {
        FDialogos.Aviso(kAtencao, QStringLiteral("A venda %1 não está FINALIZADA.").arg(v));
        return false;
    }
    const QDate data = s.campo(0).comoData();
    const Currency total = s.campo(1).comoMoeda();
    const int cliente = int(s.campo(3).comoInteiro());
    const QString cpf = SoDigitosDaEntrada(s.campo(4).comoTexto());
    const QString razao = s.campo(5).comoTexto().trimmed();

    // What is left to return of each item, at its net unit price.
    db::Consulta i(Dados->Transacao(),
                   QStringLiteral("select coalesce(QTD, 0), coalesce(QTD_DEVOLVIDA, 0), coalesce(TOTAL, 0) from "
                                  "VENDAS_DETALHE where FKVENDA = :V"));
    i.param(QStringLiteral("V"), aVenda);
    i.executar();
    // Adds up the part of each item's TOTAL that is still returnable. An item with QTD 4, TOTAL
    // 10.00 and 1 already returned adds 10.00 x 3 / 4 = 7.50. The test on qtd also keeps a zero
    // quantity from becoming a divisor.
    Currency saldo;
    for (; !i.eof(); i.proximo()) {
        const Currency qtd = i.campo(0).comoMoeda();
        const Currency resta = qtd - i.campo(1).comoMoeda();
        if (resta > Currency() && qtd > Currency())
            saldo += Currency::Proporcao(i.campo(2).comoMoeda(), resta, qtd, 4);
    }
    if (saldo <= Currency()) {
        FDialogos.Aviso(kAtencao, QStringLiteral("A venda %1 já foi devolvida integralmente.").arg(v));
        return false;
    }

    // A finalised return must stay in the database; only one still being filled in is replaced by
    // the new sale's.
    if (FDevolucao > 0 && !FFinalizada)
        DescartarDevolucaoAberta();

    FVenda = aVenda;
    FFinalizada = false;
    FCpfNota = cpf;
    // The code is drawn before the insert because the header, the copied rows and the items query
    // all need it.
    FDevolucao = Dados->Numerador(QStringLiteral("DEVOLUCAO_MASTER"), QStringLiteral("CODIGO"));
    // SITUACAO 'A' marks the header as open, and DescartarDevolucaoAberta deletes only headers in
    // that state. TOTAL stays 0 until Finalizar writes it.
    Executar(QStringLiteral("insert into DEVOLUCAO_MASTER (CODIGO, FK_VENDA, FK_CLIENTE, DATA, TOTAL, OBS, SITUACAO, "
                            "FKEMPRESA, FK_VENDEDOR) values (:C, :V, :CL, :D, 0, 'DEVOLUCAO KALVO', 'A', :E, :U)"),
             [&](db::Consulta& q) {
                 q.param(QStringLiteral("C"), FDevolucao).param(QStringLiteral("V"), aVenda);
                 q.param(QStringLiteral("CL"), cliente).param(QStringLiteral("D"), QDate::currentDate());
                 q.param(QStringLiteral("E"), EmpresaAtual()).param(QStringLiteral("U"), Dados->idUsuario);
             });
    Dados->ComitarConexao();
    LogPasso(kArea, QStringLiteral("devolucao rapida aberta"),
             QStringLiteral("devolucao %1, venda %2").arg(FDevolucao).arg(aVenda));

    // The rows must exist before the items dataset is opened, or it would show an empty list.
    // Closing it first lets it run again with the new return's code.
    CopiarItensDaVenda();
    FItens->fechar();
    FItens->param(QStringLiteral("D"), FDevolucao);
    FItens->abrir();

    // FTemDoc later decides whether Finalizar may ask for an NF-e, and FModelo appears in the text
    // of that option.
    FTemDoc = TDevolucaoController::VendaTemDocFiscal(aVenda, FModelo, FChave);
    FClienteAtual = cliente;
    FNomeCliente = razao;
    FInfoVenda = QStringLiteral("Venda %1 de %2  |  Total R$ %3  |  Saldo devolvível R$ %4")
                     .arg(v, data.toString(QStringLiteral("dd/MM/yyyy")), Moeda(total), Moeda(saldo));
    Avisar();
    return true;
}

// Creates one row for each sale item with a balance, with QTD 0 so that nothing goes back until a
// quantity is typed. An item with QTD 4, TOTAL 10.00 and 1 already returned becomes PRECO 2.50 and
// QTD_VENDIDA 3.
void TDevolucaoRapida::CopiarItensDaVenda()
{
    db::Consulta i(Dados->Transacao(),
                   QStringLiteral("select CODIGO, ID_PRODUTO, coalesce(QTD, 0), coalesce(QTD_DEVOLVIDA, 0), "
                                  "coalesce(TOTAL, 0), ITEM, coalesce(FK_GRADE, 0) from VENDAS_DETALHE where FKVENDA = "
                                  ":V and coalesce(QTD, 0) - coalesce(QTD_DEVOLVIDA, 0) > 0 order by CODIGO"));
    i.param(QStringLiteral("V"), FVenda);
    i.executar();
    for (; !i.eof(); i.proximo()) {
        const Currency qtd = i.campo(2).comoMoeda();
        // TOTAL covers the whole quantity sold, so it is divided by that and not by the balance.
        // The result is the price after whatever was already taken off the item's total.
        const Currency preco = qtd > Currency() ? Currency::Quociente(i.campo(4).comoMoeda(), qtd, 4) : Currency();
        const qint64 grade = i.campo(6).comoInteiro();
        const qint64 codigo = Dados->Numerador(QStringLiteral("DEVOLUCAO_DETALHE"), QStringLiteral("CODIGO"));
        Executar(QStringLiteral("insert into DEVOLUCAO_DETALHE (CODIGO, FK_DEVOLUCAO, FK_PRODUTO, QTD, QTD_VENDIDA, "
                                "PRECO, FK_DEVOLUCAO_ITEM, ITEM, TOTAL, FK_GRADE, STATUS_RETORNO) values (:C, :D, :P, "
                                "0, :QV, :PR, :IT, :ITEM, 0, :G, 'REVENDA')"),
                 [&](db::Consulta& q) {
                     q.param(QStringLiteral("C"), codigo).param(QStringLiteral("D"), FDevolucao);
                     q.param(QStringLiteral("P"), i.campo(1).comoInteiro());
                     // QTD_VENDIDA receives the balance, not the quantity originally sold;
                     // AntesDeGravarItem uses it as the upper limit.
                     q.paramMoeda(QStringLiteral("QV"), qtd - i.campo(3).comoMoeda());
                     q.paramMoeda(QStringLiteral("PR"), preco);
                     q.param(QStringLiteral("IT"), i.campo(0).comoInteiro());
                     q.param(QStringLiteral("ITEM"),
                             i.campo(5).nulo() ? QVariant() : QVariant(i.campo(5).comoInteiro()));
                     // The 0 that coalesce gives for an item without a grade is turned back into
                     // null, so the copy does not store a code 0.
                     q.param(QStringLiteral("G"), grade > 0 ? QVariant(grade) : QVariant());
                 });
    }
    // Committed once after the loop, so the rows are stored as a group.
    Dados->ComitarConexao();
}

// Runs before each save of an item row. A negative quantity becomes 0, one above the balance
// throws so that the row is not saved, and TOTAL is recalculated here whatever the preview put
// there.
void TDevolucaoRapida::AntesDeGravarItem()
{
    db::Campo& qtd = FItens->campo(QStringLiteral("QTD"));
    if (qtd.comoMoeda() < Currency())
        qtd.definirMoeda(Currency());
    const Currency saldo = FItens->campo(QStringLiteral("QTD_VENDIDA")).comoMoeda();
    if (qtd.comoMoeda() > saldo + kMeioMilesimo)
        throw Exception(QStringLiteral("Quantidade maior que o saldo devolvível deste item (%1).")
                            .arg(FormatFloatBR(QStringLiteral(",0.###"), saldo)));
    // Rounded to two decimals per row, so the return's total is a sum of whole cents: PRECO 2.5000
    // with quantity 3 gives 7.50.
    FItens->campo(QStringLiteral("TOTAL"))
        .definirMoeda(Currency::Produto(FItens->campo(QStringLiteral("PRECO")).comoMoeda(), qtd.comoMoeda(), 2));
    db::Campo& status = FItens->campo(QStringLiteral("STATUS_RETORNO"));
    // The same default that CopiarItensDaVenda gives, so a condition erased by the user is not
    // stored blank.
    if (status.comoTexto().trimmed().isEmpty())
        status.definir(QStringLiteral("REVENDA"));
}

// Adds up the rows in the table, so a row still being edited is not counted with its new quantity.
// Finalizar saves that row before calling this; TextoDoTotal reads the dataset instead.
Currency TDevolucaoRapida::TotalADevolver() const
{
    if (FDevolucao <= 0)
        return Currency();
    return Ler1(
               QStringLiteral("select coalesce(sum(coalesce(TOTAL, 0)), 0) from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = "
                              ":D and QTD > 0"),
               [&](db::Consulta& q) { q.param(QStringLiteral("D"), FDevolucao); })
        .comoMoeda();
}

QString TDevolucaoRapida::TextoDoTotal() const
{
    if (FDevolucao <= 0 || !FItens->ativo())
        return QStringLiteral("Total a devolver: R$ ") + Moeda(TotalADevolver());
    // The rows as the screen holds them, the one being typed included: every row's total
    // follows its quantity (0 for none), so the positive ones are what goes back.
    const db::Campo& total = FItens->campo(QStringLiteral("TOTAL"));
    Currency soma;
    for (int i = 0; i < FItens->quantidade(); ++i) {
        // The current row is read through its live field because that is where PreverQuantidade
        // puts the provisional total.
        const Currency t = i == FItens->linhaAtual() ? total.comoMoeda() : FItens->valorEm(i, total.indice()).comoMoeda();
        if (t > Currency())
            soma += t;
    }
    return QStringLiteral("Total a devolver: R$ ") + Moeda(soma);
}

// Updates the total on screen while a quantity is being typed. It changes only TOTAL, leaving QTD
// and the balance check to the save; with PRECO 2.50, typing 3 shows 7.50. An empty text counts as
// 0, and a text that is not a number yet keeps the last total.
void TDevolucaoRapida::PreverQuantidade(const QString& texto)
{
    if (FDevolucao <= 0 || !FItens->ativo() || FItens->vazio())
        return;
    const QString t = texto.trimmed();
    const std::optional<double> q = t.isEmpty() ? std::optional<double>(0) : TentarLerNumeroBR(t);
    if (!q)
        return;
    // The field can be written only in edit mode. Cancelling that edit triggers the hook set in
    // the constructor, which refreshes the total shown.
    if (!FItens->editando())
        FItens->editar();
    const Currency qtd = *q > 0 ? Currency::FromDouble(*q) : Currency();
    FItens->campo(QStringLiteral("TOTAL"))
        .definirMoeda(Currency::Produto(FItens->campo(QStringLiteral("PRECO")).comoMoeda(), qtd, 2));
    Avisar();
}

// The configuration dataset is used when it is open, has a row and has the field; otherwise the
// company's parameters are read. A sale whose customer equals this code is treated as having no
// identified customer.
int TDevolucaoRapida::ClientePadrao() const
{
    auto& c = Dados->qryConfig();
    if (c.ativo() && !c.vazio() && c.acharCampo(QStringLiteral("CLIENTE_PADRAO")))
        return int(c.campo(QStringLiteral("CLIENTE_PADRAO")).comoInteiro());
    return int(
        Ler1(QStringLiteral("select first 1 coalesce(CLIENTE_PADRAO, 0) from VENDAS_PARAMETROS where EMPRESA = :E"),
             [](db::Consulta& q) { q.param(QStringLiteral("E"), EmpresaAtual()); })
            .comoInteiro());
}

QString TDevolucaoRapida::TextoDaVenda(bool& naoIdentificado) const
{
    // Set first so that the early return for no sale also leaves the caller's flag defined.
    naoIdentificado = false;
    if (FVenda <= 0)
        return QStringLiteral("Nenhuma venda carregada");
    QString t = FInfoVenda + QStringLiteral("  |  Cliente: ") + FNomeCliente;
    if (FClienteAtual == ClientePadrao()) {
        naoIdentificado = true;
        t += QStringLiteral("  [NÃO IDENTIFICADO - F8]");
    }
    return t;
}

QString TDevolucaoRapida::TextoDaNFe() const
{
    if (FVenda <= 0)
        return QStringLiteral("Emitir NF-e de devolução agora");
    if (FTemDoc)
        return QStringLiteral("Emitir NF-e de devolução agora (") + FModelo
               + QStringLiteral(" autorizada na venda; desmarcado, o escritório emite depois)");
    return QStringLiteral("Venda sem documento fiscal autorizado - NF-e de devolução indisponível");
}

// A missing dialog or a refusal changes nothing. The header is updated and committed before the
// fields, so if the update throws, the screen still shows the customer that is stored.
void TDevolucaoRapida::Identificar()
{
    if (FDevolucao <= 0) {
        FDialogos.Aviso(kAtencao, QStringLiteral("Localize a venda primeiro."));
        return;
    }
    int codigo = 0;
    QString nome;
    if (!FDialogos.Identificar || !FDialogos.Identificar(FCpfNota, codigo, nome))
        return;
    Executar(QStringLiteral("update DEVOLUCAO_MASTER set FK_CLIENTE = :C where CODIGO = :D"),
             [&](db::Consulta& q) { q.param(QStringLiteral("C"), codigo).param(QStringLiteral("D"), FDevolucao); });
    Dados->ComitarConexao();
    FClienteAtual = codigo;
    FNomeCliente = nome;
    Avisar();
}

// Runs its checks from cheapest to final: quantities, supervisor for cash, customer for credit,
// confirmation. A false result at any of them leaves the return open for another try. In aDestino,
// 1 is cash, 2 is credit and any other value is an exchange of goods.
bool TDevolucaoRapida::Finalizar(int aDestino, bool aEmitirNFe)
{
    if (FDevolucao <= 0)
        return false;
    // The total below comes from the table, so a pending edit has to be saved first. If its
    // quantity is above the balance, the exception from AntesDeGravarItem leaves through here to
    // the caller.
    if (FItens->editando())
        FItens->gravar();
    const Currency total = TotalADevolver();
    if (total <= Currency()) {
        FDialogos.Aviso(QStringLiteral("Falta preencher"),
                        QStringLiteral("Informe a quantidade a devolver em ao menos um item."));
        return false;
    }
    TDestinoFinanceiroDevolucao destino = dfTrocaMercadoria;
    QString texto = QStringLiteral("TROCA MERCADORIA");
    if (aDestino == 1) {
        destino = dfDevolveDinheiro;
        texto = QStringLiteral("DEVOLVE DINHEIRO");
    } else if (aDestino == 2) {
        destino = dfGeraCredito;
        texto = QStringLiteral("GERA CREDITO");
    }
    if (destino == dfDevolveDinheiro) {
        // Starts as authorised, which is enough when the current user is a supervisor. Otherwise
        // the supervisor id is cleared first, so one from an earlier approval is not carried over,
        // and the flag is tested after the dialog because refusal is reported through it.
        Dados->vAutorizar = true;
        if (!Dados->eSupervisor) {
            Dados->idSupervisorAutorizou = 0;
            if (!FDialogos.Autorizar
                || !FDialogos.Autorizar(QStringLiteral("Devolver ao cliente em DINHEIRO, pelo caixa.")))
                Dados->vAutorizar = false;
        }
        if (!Dados->vAutorizar)
            return false;
    }
    if (destino == dfGeraCredito) {
        // Credit has to belong to an identified customer. The test is repeated after Identificar
        // because the user may cancel it or pick the default customer again.
        if (FClienteAtual == ClientePadrao())
            Identificar();
        if (FClienteAtual == ClientePadrao())
            return false;
    }
    if (!FDialogos.Confirmar(QStringLiteral("Devolução"),
                             QStringLiteral("FINALIZAR a devolução de R$ %1 (%2)?").arg(Moeda(total), texto)))
        return false;
    // Type and total are committed before the controller runs, since it receives only the return's
    // code, the destination and the NF-e flag. If it then fails, the next attempt simply writes
    // both again.
    Executar(QStringLiteral("update DEVOLUCAO_MASTER set TIPO_DEVOLUCAO = :T, TOTAL = :V where CODIGO = :D"),
             [&](db::Consulta& q) {
                 q.param(QStringLiteral("T"), texto).paramMoeda(QStringLiteral("V"), total);
                 q.param(QStringLiteral("D"), FDevolucao);
             });
    Dados->ComitarConexao();

    TResultadoDevolucao r;
    try {
        TDevolucaoController c;
        // The NF-e request is dropped when the sale has no authorised fiscal document, even if the
        // option was ticked.
        r = c.FinalizarDevolucaoVenda(FDevolucao, destino, aEmitirNFe && FTemDoc);
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("devolucao rapida nao finalizada"),
                QStringLiteral("devolucao %1: %2").arg(FDevolucao).arg(MensagemDaExcecao(e)));
        if (FDialogos.Falha)
            FDialogos.Falha(e);
        // FFinalizada is still false here, so the user can try again, and loading another sale
        // will attempt to discard this return.
        return false;
    }
    // Set before any dialog or printing, so an error in those cannot make CarregarVenda take a
    // completed return for an open one.
    FFinalizada = true;
    FDialogos.Sucesso(QStringLiteral("Pronto"), QStringLiteral("Devolução finalizada com sucesso!") + r.Resumo);
    ImprimirComprovante(r, texto);
    // AbrirNFe is tested before the question, so the user is not asked about something that cannot
    // be opened.
    if (r.CodigoNFe > 0 && FDialogos.AbrirNFe
        && FDialogos.Confirmar(
            QStringLiteral("NF-e de Devolução"),
            QStringLiteral("Abrir a NF-e de devolução Nº %1 agora para conferir e TRANSMITIR?").arg(r.NumeroNFe)))
        FDialogos.AbrirNFe(r.CodigoNFe);
    return true;
}

TComprovanteDevolucao TDevolucaoRapida::Comprovante(const TResultadoDevolucao& aResultado,
                                                    const QString& aDestino) const
{
    // The customer's name is read from the stored header and not from FNomeCliente, so the receipt
    // shows what was recorded.
    const QString nome =
        Ler1(QStringLiteral("select coalesce(p.RAZAO, '') from DEVOLUCAO_MASTER d left join PESSOA p on p.CODIGO = "
                            "d.FK_CLIENTE where d.CODIGO = :D"),
             [&](db::Consulta& q) { q.param(QStringLiteral("D"), FDevolucao); })
            .comoTexto()
            .trimmed();
    TComprovanteDevolucao c;
    c.Devolucao = FDevolucao;
    c.Titulo = QStringLiteral("Comprovante de Devolução de Venda Nº %1").arg(FDevolucao);
    c.Subtitulo = QStringLiteral("Cliente: %1  |  Venda de origem Nº %2").arg(nome).arg(FVenda);
    c.Informacoes << QStringLiteral("Destino financeiro: ") + aDestino;
    if (aResultado.ValorCaixa > Currency())
        c.Informacoes << QStringLiteral("Devolvido em DINHEIRO no caixa: R$ ") + Moeda(aResultado.ValorCaixa);
    if (aResultado.ValorCredito > Currency())
        c.Informacoes << QStringLiteral("CRÉDITO gerado para o cliente: R$ ") + Moeda(aResultado.ValorCredito)
                             + QStringLiteral("  (use na próxima compra: forma CRÉDITO CLIENTE)");
    if (aResultado.NumeroNFe > 0)
        c.Informacoes << QStringLiteral("NF-e de devolução Nº %1 série %2 (transmitir pela tela de NF-e).")
                             .arg(aResultado.NumeroNFe)
                             .arg(aResultado.SerieNFe);
    c.Assinatura = QStringLiteral("Assinatura do cliente");
    // Only the statement is stored; whoever prints runs it with DEV set to the return's code.
    // LinhasDoComprovante reads the columns by position, so their order here must match the order
    // there.
    c.Sql = QStringLiteral("select pr.CODIGO, pr.DESCRICAO, dd.STATUS_RETORNO, dd.QTD, dd.PRECO, coalesce(dd.TOTAL, "
                           "dd.QTD * dd.PRECO) TOTAL from DEVOLUCAO_DETALHE dd join PRODUTO pr on pr.CODIGO = "
                           "dd.FK_PRODUTO where dd.FK_DEVOLUCAO = :DEV order by dd.CODIGO");
    return c;
}

// Expects six columns: product code, description, condition, quantity, price and total.
std::vector<TLinhaDoComprovante> LinhasDoComprovante(const TComprovanteDevolucao& c)
{
    db::Consulta q(Dados->Transacao(), c.Sql);
    q.param(QStringLiteral("DEV"), c.Devolucao);
    q.executar();
    std::vector<TLinhaDoComprovante> r;
    for (int i = 0; i < q.quantidadeDeLinhas(); ++i) {
        const auto& l = q.linha(i);
        r.push_back({l[0].comoInteiro(), l[1].comoTexto().trimmed(), l[2].comoTexto().trimmed(), l[3].comoReal(),
                     l[4].comoMoeda(), l[5].comoMoeda()});
    }
    return r;
}

QStringList TextoTermicoDoComprovante(const TComprovanteDevolucao& c, const std::vector<TLinhaDoComprovante>& linhas,
                                      int colunas)
{
    const int w = colunas > 0 ? colunas : 48;
    // A text on the left and one on the right of one line; the left one gives way.
    const auto nasPontas = [w](const QString& esquerda, const QString& direita) {
        // One column is reserved as a gap. With 48 columns and "2 x 5,00 = 10,00" (16 characters)
        // on the right, the left text may take 31; "  REVENDA" takes 9 and 23 spaces fill the
        // line. A right text wider than the line is kept whole and the left one disappears.
        const int cabe = std::max(0, w - int(direita.size()) - 1);
        const QString e = esquerda.left(cabe);
        // Escaped after measuring, so characters added by the escaping do not count as columns.
        return EscaparTags(e + QString(w - int(e.size()) - int(direita.size()), u' ') + direita);
    };
    const QString linha = QStringLiteral("</linha_simples>");
    QStringList t;
    t << QStringLiteral("<ce><n>") + EscaparTags(c.Titulo) + QStringLiteral("</n></ce>");
    // Splits on the separator that Comprovante puts between customer and sale, giving each its own
    // centred line.
    for (const QString& parte : c.Subtitulo.split(QStringLiteral("  |  ")))
        t << QStringLiteral("<ce>") + EscaparTags(parte.trimmed()) + QStringLiteral("</ce>");
    t << linha;
    for (const QString& info : c.Informacoes)
        t << EscaparTags(info);
    t << linha;
    Currency soma;
    for (const TLinhaDoComprovante& l : linhas) {
        // Cut to the line width before escaping, so a long description neither wraps nor loses
        // half of an escape sequence.
        t << EscaparTags((QString::number(l.Codigo) + u' ' + l.Descricao).left(w));
        t << nasPontas(QStringLiteral("  ") + l.Retorno,
                       FormatFloatBR(QStringLiteral(",0.###"), l.Qtd) + QStringLiteral(" x ") + Moeda(l.Preco)
                           + QStringLiteral(" = ") + Moeda(l.Total));
        // The total printed is the sum of the rows listed, so the receipt always adds up by
        // itself.
        soma += l.Total;
    }
    // The n tags are added outside nasPontas, so they take no part in the padding. The signature
    // rule is two thirds of the width, 32 underscores on 48 columns, and never shorter than 10.
    t << linha << QStringLiteral("<n>") + nasPontas(QStringLiteral("Total devolvido R$"), Moeda(soma)) + QStringLiteral("</n>")
      << linha << QString() << QString()
      << QStringLiteral("<ce>") + QString(std::max(10, w * 2 / 3), u'_') + QStringLiteral("</ce>")
      << QStringLiteral("<ce>") + EscaparTags(c.Assinatura) + QStringLiteral("</ce>") << QStringLiteral("</corte>");
    return t;
}

void ImprimirComprovanteNaTermica(const TComprovanteDevolucao& c)
{
    if (!DMImpressao)
        throw Exception(QStringLiteral("O serviço de impressão não foi criado."));
    // The rows are read before the printer is touched, so a failing query prints nothing.
    const std::vector<TLinhaDoComprovante> linhas = LinhasDoComprovante(c);
    // Configured before the next line asks the printer for its column count, which sets the layout
    // of the text.
    DMImpressao->ConfiguraImpressora();
    DMImpressao->ImprimeTexto(TextoTermicoDoComprovante(c, linhas, DMImpressao->KvPosPrinter1().ColunasFonteNormal()));
    LogInfo(kArea, QStringLiteral("comprovante da devolucao na termica"), QStringLiteral("devolucao %1").arg(c.Devolucao));
}

void TDevolucaoRapida::ImprimirComprovante(const TResultadoDevolucao& aResultado, const QString& aDestino)
{
    // Without a print callback the question is not asked at all.
    if (!FDialogos.Imprimir
        || !FDialogos.Confirmar(QStringLiteral("Comprovante"), QStringLiteral("Imprimir o comprovante da devolução?")))
        return;
    FDialogos.Imprimir(Comprovante(aResultado, aDestino));
}

// Lets go of the return before deleting it, so the object no longer points to it even if the
// deletion fails, and a second call does nothing. Failure is logged and not thrown, which lets
// CarregarVenda go on with the new sale.
void TDevolucaoRapida::DescartarDevolucaoAberta()
{
    FItens->fechar();
    const qint64 n = FDevolucao;
    FDevolucao = 0;
    if (n <= 0)
        return;
    try {
        // The items go only with a header still open: a return finalised meanwhile keeps them.
        Executar(QStringLiteral("delete from DEVOLUCAO_DETALHE where FK_DEVOLUCAO = :D and exists (select 1 from "
                                "DEVOLUCAO_MASTER m where m.CODIGO = :D and m.SITUACAO = 'A')"),
                 [&](db::Consulta& q) { q.param(QStringLiteral("D"), n); });
        // Must follow the deletion of the items, because that statement looks for the open header
        // and would find nothing once it is gone.
        Executar(QStringLiteral("delete from DEVOLUCAO_MASTER where CODIGO = :D and SITUACAO = 'A'"),
                 [&](db::Consulta& q) { q.param(QStringLiteral("D"), n); });
        Dados->ComitarConexao();
    } catch (const std::exception& e) {
        LogAviso(kArea, QStringLiteral("devolucao aberta nao descartada"),
                 QStringLiteral("devolucao %1: %2").arg(n).arg(MensagemDaExcecao(e)));
        // Undoes a deletion that got only halfway, so a header is not left without its items.
        Dados->Transacao().rollback();
    }
}

} // namespace kalvo
