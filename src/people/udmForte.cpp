// The boleto print module and the shared routines of sale and NF-e invoice boletos.

#include "people/udmForte.h"
#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "data/services/uContatoPagador.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "people/boleto/uPdfDoBoleto.h"
#include "people/boleto/uRegrasBoleto.h"
#include "people/uTituloReceber.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kalvo {

// Non-owning shortcut to the module held by Instancia(); null before CriarDmForte succeeds and
// again after LiberarDmForte.
TdmForte* dmForte = nullptr;

namespace {

std::unique_ptr<TdmForte>& Instancia()
{
    static std::unique_ptr<TdmForte> m;
    return m;
}

void ErroDoBoleto(const QString& texto)
{
    if (LigacoesCobranca().MostrarErro)
        LigacoesCobranca().MostrarErro(QStringLiteral("Boleto"), texto);
}

// Blank text or text in another format gives an invalid date, not an error;
// GravarNoGerenciadorBoleto later stores such a date as null.
QDate DataDoTexto(const QString& texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// "5" becomes "05" and blank becomes "00". Longer text is not cut, so "123" stays as it is.
QString DuasPosicoes(const QString& instrucao)
{
    return instrucao.trimmed().rightJustified(2, u'0');
}

// A file name's part: letters and digits only, so no document text leaves the folder.
QString ParteDoArquivo(const QString& texto)
{
    // Each character gives one character, so "12/3-A" becomes "12_3_A". The test against 128 is
    // needed because isLetterOrNumber also accepts accented letters and other alphabets.
    QString t;
    for (const QChar c : texto)
        t += c.isLetterOrNumber() && c.unicode() < 128 ? c : u'_';
    return t;
}

} // namespace

// The -1 for an unknown name lies outside the range IncluiBoleto accepts, which then falls back to
// layout 0.
int IndiceDoLayoutBoleto(const QString& nome)
{
    const auto v = ValorDoNome<TKvBolLayOut>(nome.trimmed());
    return v ? int(*v) : -1;
}

// boleto may point to report once it is attached, so both live in the same object. dados is only a
// reference and must outlive the module.
struct TdmForte::Impl {
    explicit Impl(TDados& d) : dados(d) {}
    TDados& dados;
    TKvBoleto boleto;
    TKvBoletoFC report;
};

TdmForte::TdmForte(TDados& dados) : d(std::make_unique<Impl>(dados)) {}
TdmForte::~TdmForte() = default;

TKvBoleto& TdmForte::KvBoleto() const
{
    return d->boleto;
}
TKvBoletoFC& TdmForte::KvBoletoReport() const
{
    return d->report;
}

// The settings file sits in the program folder and takes the executable's name: an app.exe reads
// app_Boleto.ini. A missing file is no error; the reading is just skipped.
void TdmForte::CarregarParametrosBoleto()
{
    const QString arquivo =
        PastaDoPrograma() + QFileInfo(CaminhoDoExecutavel()).completeBaseName() + QStringLiteral("_Boleto.ini");
    if (QFileInfo::exists(arquivo))
        d->boleto.LerConfiguracao(arquivo);
    if (!d->boleto.BoletoFC())
        d->boleto.SetBoletoFC(&d->report);
    // Set after the file is read, so this folder replaces any path the file may have brought.
    d->boleto.Configuracoes.WebService.PathGravarRegistro = PastaDoPrograma() + QStringLiteral("Boleto/Logs");
}

// Both lists are emptied together because the other methods read title 0 next to web return 0. A
// return left over from an earlier batch would be taken for the new title's.
void TdmForte::ZerarListaBoleto()
{
    d->boleto.ListadeBoletos.Clear();
    d->boleto.ListaRetornoWeb.clear();
}

// Adds one title to the list from the customer's row, the company's settings and the caller's
// values, and hands back its barcode. Failures are logged, shown and returned as false. The list
// is not cleared here, so a new batch needs ZerarListaBoleto first.
bool TdmForte::IncluiBoleto(const TBoletoIncluido& p, QString& CodBarras)
{
    CodBarras.clear();
    auto& tr = d->dados.Transacao();
    try {
        db::Consulta pessoa(tr, QStringLiteral("select RAZAO, CNPJ, ENDERECO, NUMERO, BAIRRO, MUNICIPIO, UF, CEP, "
                                               "FONE1, CELULAR1, EMAIL1 from PESSOA where CODIGO = :C"));
        pessoa.param(QStringLiteral("C"), p.iCodCliente);
        pessoa.executar();
        if (pessoa.vazia()) {
            // Its callers take True as a title added.
            const QString texto = QStringLiteral("Cliente %1 não encontrado para o boleto.").arg(p.iCodCliente);
            LogAviso(kAreaBoleto, QStringLiteral("boleto nao incluido: cliente nao encontrado"),
                     QString::number(p.iCodCliente));
            ErroDoBoleto(texto);
            return false;
        }
        const TLinhaCBR cli(pessoa);

        QString especie = QStringLiteral("DM"), carteira, local;
        bool aceite = false, verso = false;
        int layout = 0;
        const int empresa = int(d->dados.qryEmpresa().ativo() && !d->dados.qryEmpresa().vazio()
                                    ? d->dados.qryEmpresa().campo(QStringLiteral("CODIGO")).comoInteiro()
                                    : d->dados.idEmpresa);
        // With several rows the lowest CODIGO wins. CBR_CONFIG is asked only when the company has
        // no row here, so the two tables are not mixed field by field. With no row in either, the
        // defaults above stand.
        db::Consulta param(tr, QStringLiteral("select first 1 ESPECIE_DOCTO, ACEITE, CARTEIRA, MS_LOCAL_PAGAMENTO, "
                                              "LAYOUT, IMP_VERSO_FATURA from BOLETO_PARAMETROS where FKEMPRESA = :E "
                                              "order by CODIGO"));
        param.param(QStringLiteral("E"), empresa);
        param.executar();
        if (!param.vazia()) {
            especie = param.campo(0).comoTexto();
            aceite = param.campo(1).comoTexto() == QLatin1String("SIM");
            carteira = param.campo(2).comoTexto();
            local = param.campo(3).comoTexto();
            layout = IndiceDoLayoutBoleto(param.campo(4).comoTexto());
            verso = param.campo(5).comoTexto() == QLatin1String("S");
        } else {
            db::Consulta cbr(tr, QStringLiteral("select first 1 ESPECIEDOC, COBACEITE, CARTEIRA, LOCALPAGTO, "
                                                "LAYOUT_IMPRESSAO from CBR_CONFIG where ID_EMPRESA = :E"));
            cbr.param(QStringLiteral("E"), empresa);
            cbr.executar();
            if (!cbr.vazia()) {
                if (!cbr.campo(0).comoTexto().trimmed().isEmpty())
                    especie = cbr.campo(0).comoTexto().trimmed();
                aceite = cbr.campo(1).comoTexto().trimmed().toUpper().startsWith(u'S');
                carteira = cbr.campo(2).comoTexto().trimmed();
                local = cbr.campo(3).comoTexto();
                layout = int(cbr.campo(4).comoInteiro());
            }
        }
        // The layout comes from a name in one table and from a number in the other, and is later
        // cast to the enum. Anything outside 0 to 10, such as the -1 of an unknown name, becomes
        // 0.
        if (layout < 0 || layout > 10)
            layout = 0;

        TKvBoleto& b = d->boleto;
        TKvTitulo& t = b.CriarTituloNaLista();
        t.Vencimento = p.dtVencimento;
        t.DataDocumento = p.dtEmissao;
        t.NumeroDocumento = p.NumDocumento;
        t.EspecieDoc = especie;
        t.Aceite = aceite ? atSim : atNao;
        t.DataProcessamento = QDateTime::currentDateTime();
        t.Carteira = carteira;
        t.ValorDocumento = p.rValor;
        TKvSacado& s = t.Sacado;
        s.NomeSacado = cli.Texto(QStringLiteral("RAZAO"));
        // Letters are kept because a CNPJ may contain them. The cleaned text then decides between
        // company and individual, so it must be set before Pessoa.
        s.CNPJCPF = SomenteAlfanumericos(cli.Texto(QStringLiteral("CNPJ")));
        s.Pessoa = DocumentoEhCNPJ(s.CNPJCPF) ? pJuridica : pFisica;
        s.Logradouro = cli.Texto(QStringLiteral("ENDERECO"));
        s.Numero = cli.Texto(QStringLiteral("NUMERO"));
        s.Bairro = cli.Texto(QStringLiteral("BAIRRO"));
        s.Cidade = cli.Texto(QStringLiteral("MUNICIPIO"));
        s.UF = cli.Texto(QStringLiteral("UF"));
        s.CEP = SoDigitos(cli.Texto(QStringLiteral("CEP")));
        PreencherContatoPagador(&t, cli.Texto(QStringLiteral("FONE1")), cli.Texto(QStringLiteral("CELULAR1")),
                                cli.Texto(QStringLiteral("EMAIL1")));
        t.ValorAbatimento = p.rVlrAbatimento;
        t.LocalPagamento = local;
        t.ValorMoraJuros = p.rVlrJuros;
        t.ValorDesconto = p.rVlrDesconto;
        t.DataMoraJuros = DataDoTexto(p.dtJuros);
        t.DataDesconto = DataDoTexto(p.dtDesconto);
        t.DataAbatimento = DataDoTexto(p.dtAbatimento);
        t.DataProtesto = DataDoTexto(p.dtProtesto);
        t.PercentualMulta = p.rPercMulta;
        t.CodigoMora = cjIsento;
        t.OcorrenciaOriginal = toRemessaBaixar;
        t.Instrucao1 = DuasPosicoes(p.sInstrucao01);
        t.Instrucao2 = DuasPosicoes(p.sInstrucao02);
        t.QtdePagamentoParcial = 1;
        t.TipoPagamento = tpNao_Aceita_Valor_Divergente;
        t.ValorMinPagamento = t.ValorMaxPagamento = Currency();
        t.PercentualMinPagamento = t.PercentualMaxPagamento = 0;

        const TKvTipoCobranca banco = b.Banco.TipoCobranca();
        // The number is made from the document's digits, keeping the rightmost ones the bank has
        // room for: with a maximum of 8, "000123456789" gives "23456789". A maximum of zero means
        // no cut.
        QString nosso = SoDigitos(p.NumDocumento);
        const int maximo = b.Banco.TamanhoMaximoNossoNum;
        if (maximo > 0 && maximo < nosso.size())
            nosso = nosso.right(maximo);
        const bool online = RegistroOnlineAtivo();
        // Where the bank assigns the number itself, "0" replaces the derived one. The answer
        // depends on the carteira too, so the settings must have been read by now.
        if (BancoAtribuiNossoNumero(banco, online, b.Configuracoes.WebService.VersaoDF, carteira))
            nosso = QStringLiteral("0");
        const QString seu = SeuNumeroDoTitulo(banco, online, p.NumDocumento);
        if (!seu.isEmpty())
            t.SeuNumero = seu;
        // The barcode is built from the title, so its number, value, due date and carteira have to
        // be in place before MontarCodigoBarras.
        t.NossoNumero = nosso;
        CodBarras = b.MontarCodigoBarras(t);
        // For Inter the first 15 characters of the document number replace any SeuNumero set
        // above, and the due date is also the last day for payment.
        if (banco == cobBancoInter) {
            t.SeuNumero = p.NumDocumento.left(15);
            t.DataLimitePagto = t.Vencimento;
        }
        if (layout == lFaturaDetal) {
            t.Detalhamento << QStringLiteral("Referente ao documento ") + p.NumDocumento
                                  + QStringLiteral(" com vencimento em ")
                                  + t.Vencimento.toString(QStringLiteral("dd/MM/yyyy"))
                           << QStringLiteral("Valor do documento: R$ ") + FormatarNumero(p.rValor, 2);
        }
        PreencherDetalhamentoDoTitulo(b, t, online);
        // The layout belongs to the report, not to the title, so with several titles in the list
        // the last one included sets it for all.
        if (TKvBoletoFC* fc = b.BoletoFC())
            fc->LayOut = TKvBolLayOut(layout);
        // The logo has its own try so that trouble with the image cannot lose a title that is
        // already filled in. The path is set only when the write took every byte; the file name is
        // fixed, so each logo overwrites the one before.
        try {
            const db::ConsultaDados& e = d->dados.qryEmpresa();
            if (e.ativo() && !e.vazio()) {
                const QByteArray logo = e.campo(QStringLiteral("LOGOMARCA")).comoBytes();
                if (!logo.isEmpty()) {
                    const QString arquivo = PastaDoPrograma() + QStringLiteral("kv_logo.jpg");
                    QFile f(arquivo);
                    if (f.open(QIODevice::WriteOnly) && f.write(logo) == logo.size())
                        t.ArquivoLogoEmp = arquivo;
                }
            }
        } catch (const std::exception&) {
            // The boleto goes without the company's logo.
        }
        t.Verso = verso;
        return true;
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("boleto nao incluido"), DetalheDaExcecao(e));
        ErroDoBoleto(QStringLiteral("Falha ao incluir Boleto.\r\nFalha: \r\n") + MensagemDaExcecao(e));
        return false;
    }
}

// Sends the whole list for online registration, saves the bank's return to a text file and only
// then judges the result. True needs the confirmation of RegistroOnlineAceito; a send without an
// exception is not enough.
bool TdmForte::RegistraBoleto()
{
    TKvBoleto& b = d->boleto;
    try {
        b.Configuracoes.WebService.Operacao = tpInclui;
        LogPasso(kAreaBoleto, QStringLiteral("registro online da fatura"),
                 QStringLiteral("%1 titulo(s)").arg(b.ListadeBoletos.Count()));
        std::exception_ptr falha;
        try {
            b.Enviar();
        } catch (...) {
            // The failure is held back so that whatever the bank answered still reaches the text
            // file before the error goes on.
            falha = std::current_exception();
        }
        // Writing the file has its own try: a full disk or a locked file is logged and does not
        // turn an accepted registration into a failure.
        try {
            const QString pasta = PastaDoPrograma() + QStringLiteral("Boleto");
            QDir().mkpath(pasta);
            QFile f(pasta + QStringLiteral("/RetornoRegistro.txt"));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(DescreverRetornoWeb(b).toUtf8()) < 0)
                throw Exception(f.errorString());
        } catch (const std::exception& e) {
            LogErro(kAreaBoleto, QStringLiteral("RetornoRegistro.txt nao gravado"), DetalheDaExcecao(e));
        }
        // The held failure now goes to the outer catch, which logs it, shows it and returns false.
        // The acceptance check below is reached only when Enviar returned normally.
        if (falha)
            std::rethrow_exception(falha);
        QString motivo;
        if (RegistroOnlineAceito(b, motivo)) {
            LogInfo(kAreaBoleto, QStringLiteral("registro online confirmado"),
                    QStringLiteral("%1 titulo(s)").arg(b.ListaRetornoWeb.size()));
            return true;
        }
        LogAviso(kAreaBoleto, QStringLiteral("registro online nao confirmado"), motivo);
        ErroDoBoleto(MensagemRegistroNaoConfirmado(motivo));
        return false;
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("registro online da fatura"), DetalheDaExcecao(e));
        ErroDoBoleto(QStringLiteral("Falha ao registrar Boleto.\r\nFalha: \r\n") + MensagemDaExcecao(e));
        return false;
    }
}

// Produces the PDF, either downloaded from the bank or drawn by the report. Failures come back as
// text in sErro, so an empty sErro means success. sPath is set before opening or printing, so a
// failure in that last step leaves both filled.
void TdmForte::GerarBoleto(QString& sPath, QString& sErro, bool bImprimir)
{
    sErro.clear();
    TKvBoleto& b = d->boleto;
    try {
        if (b.ListadeBoletos.Count() == 0)
            throw Exception(QStringLiteral("Nenhum boleto na lista."));
        const TKvTitulo& t = b.ListadeBoletos[0];
        // The folder follows today's month, not the due date: a boleto generated in March 2025
        // goes to Boleto/032025.
        const QString pasta =
            PastaDoPrograma() + QStringLiteral("Boleto/") + QDate::currentDate().toString(QStringLiteral("MMyyyy"));
        QDir().mkpath(pasta);
        // Document "12/3" due on 5 March 2025 gives a name starting with "Boleto_12_3_05032025_".
        // Generating the same title again in the same month reuses the name.
        const QString arquivo = pasta + QStringLiteral("/Boleto_") + ParteDoArquivo(t.NumeroDocumento) + u'_'
                                + t.Vencimento.toString(QStringLiteral("ddMMyyyy")) + u'_'
                                + ParteDoArquivo(t.Sacado.CNPJCPF) + QStringLiteral(".pdf");
        const TKvTipoCobranca banco = b.Banco.TipoCobranca();
        // These banks supply the PDF themselves. The link comes in the web return, so registration
        // has to run first. This path returns early and uses neither the barcode check nor the
        // report.
        if (BancoEntregaPdfDoBoleto(banco)) {
            const QString link = b.ListaRetornoWeb.empty() ? QString() : b.ListaRetornoWeb[0].IDBoleto.Link();
            if (link.isEmpty())
                throw Exception(QStringLiteral(
                    "O banco não devolveu o link do PDF do boleto. Confira a cobrança no painel do banco."));
            LogPasso(kAreaBoleto, QStringLiteral("baixando o PDF do banco (fatura)"), QFileInfo(arquivo).fileName());
            BaixarPdfDoBoleto(link, arquivo, TKvTemposPdf{.arquivoCA = b.Configuracoes.WebService.ArquivoCA});
            sPath = arquivo;
            if (bImprimir)
                AbrirNoSistema(arquivo);
            return;
        }
        QString motivo;
        // The barcode is checked against the bank's return before anything is drawn, so a boleto
        // that disagrees with its registration is not handed out. The two messages tell a missing
        // barcode from a different one.
        if (!ConferirCodigoDeBarrasDoRegistro(b, 0, motivo)) {
            LogAviso(kAreaBoleto, QStringLiteral("boleto registrado e nao gerado: o codigo de barras nao confere"),
                     t.NumeroDocumento + QStringLiteral(": ") + motivo);
            if (CodigoDeBarrasDoRetorno(b, 0).isEmpty())
                throw Exception(MensagemBancoSemCodigoDeBarras(banco, t.NumeroDocumento, QStringLiteral("gerado")));
            throw Exception(MensagemCodigoDeBarrasDivergente(banco, t.NumeroDocumento, QStringLiteral("gerado"),
                                                             DivergenciaDoCodigoDeBarras(b, 0)));
        }
        // The report may not have been attached yet if CarregarParametrosBoleto did not run, and
        // the next line needs one.
        if (!b.BoletoFC())
            b.SetBoletoFC(&d->report);
        b.BoletoFC()->NomeArquivo = arquivo;
        b.GerarPDF();
        sPath = arquivo;
        if (bImprimir)
            b.Imprimir();
    } catch (const std::exception& e) {
        sErro = QStringLiteral("Falha ao Gerar Boleto.\r\nFalha: \r\n") + MensagemDaExcecao(e);
    }
}

// Stores the first title of the list as one row, linked to a receivable, an invoice instalment,
// both or neither. True means the insert ran in the module's transaction; this method does not
// commit it.
bool TdmForte::GravarNoGerenciadorBoleto(const QString& sOrigem, const QString& sPath, qint64 iCodCReceber,
                                         qint64 iCodNFeFatura, const QString& CodigoBarras, const QString& AStatus)
{
    TKvBoleto& b = d->boleto;
    try {
        if (b.ListadeBoletos.Count() == 0)
            throw Exception(QStringLiteral("Nenhum boleto na lista."));
        const TKvTitulo& t = b.ListadeBoletos[0];
        const bool online = RegistroOnlineAtivo();
        // The digit line and the JSON are worked out once, outside the lambda, so a retry sends
        // the same data and only the key changes.
        const QString linha = LinhaDigitavelParaGravar(b, 0, online, CodigoBarras).left(250);
        const QString json = b.ListaRetornoWeb.empty() ? QString() : b.ListaRetornoWeb[0].JSON;
        // These three helpers turn empty text, ids of zero or less and invalid dates into typed
        // nulls, so the row does not hold "" or 0 as if they were real values.
        const auto nulo = [](const QString& s) {
            return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
        };
        const auto id = [](qint64 v) { return v > 0 ? QVariant(v) : QVariant(QMetaType::fromType<qint64>()); };
        const auto data = [](const QDate& v) {
            return v.isValid() ? QVariant(v) : QVariant(QMetaType::fromType<QDate>());
        };
        // The key is the highest plus one, drawn again when another terminal took it first.
        InserirComCodigoNovo(
            d->dados, QStringLiteral("gerenciador do boleto %1 (%2)").arg(t.NumeroDocumento, sOrigem), [&] {
                // The key is computed inside the insert itself, not through Numerador as in
                // LancarNoCaixa, so each run evaluates the subselect again.
                db::Consulta i(
                    d->dados.Transacao(),
                    QStringLiteral(
                        "insert into BOLETO_GERENCIADOR (CODIGO, NOSSO_NUMERO, LINHA_DIGITAVEL, VENCIMENTO, "
                        "DATA_DOCUMENTO, NUMERO_DOCUMENTO, DATA_PROCESSAMENTO, VALOR_DOCUMENTO, SACADO_NOME_SACADO, "
                        "SACADO_CNPJCPF, SACADO_LOGRADOURO, SACADO_NUMERO, SACADO_BAIRRO, SACADO_CIDADE, SACADO_UF, "
                        "SACADO_CEP, VALOR_ABATIMENTO, VALOR_MORA_JUROS, VALOR_DESCONTO, DATA_MORA_JUROS, "
                        "DATA_DESCONTO, "
                        "DATA_ABATIMENTO, DATA_PROTESTO, PERCENTUAL_MULTA, INSTRUCAO1, INSTRUCAO2, PATH_PDF_BOLETO, "
                        "FK_CRECEBER, FK_NFE_FATURA, STATUS, RETORNO_WEB_SERVICE) values ("
                        "(select coalesce(max(CODIGO), 0) + 1 from BOLETO_GERENCIADOR), :NN, :LINHA, :VENC, :DOCDATA, "
                        ":NUM, :PROC, :VALOR, :NOME, :DOC, :RUA, :NUMERO, :BAIRRO, :CIDADE, :UF, :CEP, :ABAT, :JUROS, "
                        ":DESC, :DJUROS, :DDESC, :DABAT, :DPROT, :MULTA, :I1, :I2, :PDF, :TITULO, :FATURA, :STATUS, "
                        ":JSON)"));
                // Texts are cut to a fixed length before binding: a customer name of 180
                // characters keeps its first 150.
                i.param(QStringLiteral("NN"), t.NossoNumero.left(100))
                    .param(QStringLiteral("LINHA"), linha)
                    .param(QStringLiteral("VENC"), data(t.Vencimento))
                    .param(QStringLiteral("DOCDATA"), data(t.DataDocumento))
                    .param(QStringLiteral("NUM"), t.NumeroDocumento.left(50))
                    .param(QStringLiteral("PROC"), data(t.DataProcessamento.date()))
                    .paramMoeda(QStringLiteral("VALOR"), t.ValorDocumento)
                    .param(QStringLiteral("NOME"), t.Sacado.NomeSacado.left(150))
                    .param(QStringLiteral("DOC"), t.Sacado.CNPJCPF.left(20))
                    .param(QStringLiteral("RUA"), t.Sacado.Logradouro.left(100))
                    .param(QStringLiteral("NUMERO"), t.Sacado.Numero.left(10))
                    .param(QStringLiteral("BAIRRO"), t.Sacado.Bairro.left(60))
                    .param(QStringLiteral("CIDADE"), t.Sacado.Cidade.left(60))
                    .param(QStringLiteral("UF"), t.Sacado.UF.left(2))
                    .param(QStringLiteral("CEP"), t.Sacado.CEP.left(10))
                    .paramMoeda(QStringLiteral("ABAT"), t.ValorAbatimento)
                    .paramMoeda(QStringLiteral("JUROS"), t.ValorMoraJuros)
                    .paramMoeda(QStringLiteral("DESC"), t.ValorDesconto)
                    .param(QStringLiteral("DJUROS"), data(t.DataMoraJuros))
                    .param(QStringLiteral("DDESC"), data(t.DataDesconto))
                    .param(QStringLiteral("DABAT"), data(t.DataAbatimento))
                    .param(QStringLiteral("DPROT"), data(t.DataProtesto))
                    .param(QStringLiteral("MULTA"), t.PercentualMulta)
                    .param(QStringLiteral("I1"), t.Instrucao1.left(300))
                    .param(QStringLiteral("I2"), t.Instrucao2.left(300))
                    .param(QStringLiteral("PDF"), nulo(sPath.left(500)))
                    .param(QStringLiteral("TITULO"), id(iCodCReceber))
                    .param(QStringLiteral("FATURA"), id(iCodNFeFatura))
                    .param(QStringLiteral("STATUS"), nulo(AStatus.trimmed().left(20)))
                    .param(QStringLiteral("JSON"), nulo(json.trimmed().isEmpty() ? QString() : json));
                i.executar();
            });
        return true;
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("boleto nao gravado no gerenciador"), DetalheDaExcecao(e));
        ErroDoBoleto(QStringLiteral("Falha ao Gravar no Gerenciador de Boleto.\r\nFalha: \r\n") + MensagemDaExcecao(e));
        return false;
    }
}

// Does nothing while Dados is null, since the module takes it by reference, or when the module
// already exists, so repeated calls keep the same instance and its list.
void CriarDmForte()
{
    if (!Dados || Instancia())
        return;
    Instancia() = std::make_unique<TdmForte>(*Dados);
    dmForte = Instancia().get();
}

// The global is cleared before the object is destroyed, so it does not point to a dead module even
// while the destructor runs. Calling this with nothing created has no effect.
void LiberarDmForte() noexcept
{
    dmForte = nullptr;
    Instancia().reset();
}

} // namespace kalvo
