// The billing module: its configuration from CBR_CONFIG, its lifecycle and the hooks' installed
// behaviour.

#include "people/udtmCBR.h"
#include "people/udtmCBRInterno.h"

#include "base/Excecoes.h"
#include "base/IniFile.h"
#include "base/Programa.h"
#include "data/module/uDados.h"
#include "data/services/uGanchosServicos.h"
#include "log/uLogOperacao.h"
#include "log/uServicosShell.h"
#include "people/boleto/KvBoleto.h"
#include "people/boleto/KvBoletoFC.h"
#include "people/boleto/uRegrasBoleto.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QDir>
#include <QFileInfo>

namespace kalvo {

// Turns the company's stored settings into a ready boleto component and gives outside callers a
// way in that works with or without the module. AbrirConfiguracao copies the row into d->config as
// a TLinhaCBR, which outlives the query. ConfigurarBoletoComponente reads it again on each call,
// while RegistroOnlineAtivo settles for the copy already held. The free functions at the end reset
// their output arguments, then forward to dtmCBR or return a fixed answer. CriarDtmCBR needs Dados
// to be set first; dtmCBR does not own the module, which belongs to the pointer inside Instancia.
TdtmCBR* dtmCBR = nullptr;

namespace {

std::unique_ptr<TdtmCBR>& Instancia()
{
    static std::unique_ptr<TdtmCBR> m;
    return m;
}

// Works on its own copy, so the caller can still show the operator the path as it was typed.
QString SemBarraInvertida(QString caminho)
{
    caminho.replace(u'\\', u'/');
    return caminho;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct TLinhaCBR::Valores {
    // Parallel to FNomes: position i holds the value of the column named at position i.
    std::vector<db::Valor> v;
};

// At the end of the query both members stay empty, so Tem answers false for any column; that is
// how callers recognise a missing row. Copies of a row share the same read-only values.
TLinhaCBR::TLinhaCBR(const db::Consulta& q)
{
    if (q.eof())
        return;
    FNomes = q.nomesDosCampos();
    auto valores = std::make_shared<Valores>();
    for (int i = 0; i < FNomes.size(); ++i)
        valores->v.push_back(q.campo(i));
    FValores = std::move(valores);
}

// An unknown column, or a row without values, yields one shared default value, so the getters
// convert that instead of failing. Otherwise the reference points into FValores and must not
// outlive the row.
const db::Valor& TLinhaCBR::Valor(const QString& coluna) const
{
    static const db::Valor nada;
    // The requested name is uppercased but FNomes is kept as the query gave it, so "cnab" finds
    // "CNAB" but would miss a field reported in lower case.
    const qsizetype i = FNomes.indexOf(coluna.toUpper());
    return FValores && i >= 0 ? FValores->v[size_t(i)] : nada;
}

QString TLinhaCBR::Texto(const QString& coluna) const
{
    return Valor(coluna).comoTexto();
}
qint64 TLinhaCBR::Inteiro(const QString& coluna) const
{
    return Valor(coluna).comoInteiro();
}
Currency TLinhaCBR::Moeda(const QString& coluna) const
{
    return Valor(coluna).comoMoeda();
}
double TLinhaCBR::Real(const QString& coluna) const
{
    return Valor(coluna).comoReal();
}
QDate TLinhaCBR::Data(const QString& coluna) const
{
    return Valor(coluna).comoData();
}
bool TLinhaCBR::Nulo(const QString& coluna) const
{
    return Valor(coluna).nulo();
}

// ---------------------------------------------------------------------------------------------

TdtmCBR::TdtmCBR(TDados& dados) : d(std::make_unique<Impl>(dados)) {}
TdtmCBR::~TdtmCBR() = default;

TKvBoleto& TdtmCBR::KvBoleto1() const
{
    return d->boleto;
}
TKvBoletoFC& TdtmCBR::KvBoletoFCFortes1() const
{
    return d->layout;
}
QStringList& TdtmCBR::PdfsDoBanco()
{
    return d->pdfsDoBanco;
}

// The open company query wins when its CODIGO is above zero; a closed or empty query, or a code of
// 0, falls back to the idEmpresa held by the data module.
int TdtmCBR::IdEmpresa() const
{
    const db::ConsultaDados& e = d->dados.qryEmpresa();
    if (e.ativo() && !e.vazio()) {
        const int codigo = int(e.campo(QStringLiteral("CODIGO")).comoInteiro());
        if (codigo > 0)
            return codigo;
    }
    return d->dados.idEmpresa;
}

// The left join keeps the configuration row even when its EMPRESA record is absent. The coalesce
// calls stop a null part from making the whole address null: street "Rua A" without a number gives
// "Rua A, ". The returned reference is to d->config, which the next call overwrites.
const TLinhaCBR& TdtmCBR::AbrirConfiguracao()
{
    db::Consulta q(
        d->dados.Transacao(),
        QStringLiteral(
            "select c.*, e.RAZAO as EMP_RAZAOSOCIAL, e.CNPJ as EMP_CNPJ, "
            "coalesce(e.ENDERECO, '') || ', ' || coalesce(e.NUMERO, '') as EMP_ENDERECO, "
            "e.COMPLEMENTO as EMP_COMPLEMENTO, e.BAIRRO as EMP_BAIRRO, e.CIDADE, e.UF as EMP_UF, e.CEP as EMP_CEP, "
            "e.FONE as EMP_TELEFONE from CBR_CONFIG c left join EMPRESA e on e.CODIGO = c.ID_EMPRESA "
            "where c.ID_EMPRESA = :ID_EMPRESA"));
    q.param(QStringLiteral("ID_EMPRESA"), IdEmpresa());
    q.executar();
    d->config = TLinhaCBR(q);
    // Set only after the query succeeded, so a first read that raised is tried again next time. It
    // is also set when no row was found, and that empty result then counts as held.
    d->configAberta = true;
    return d->config;
}

// Both conditions are needed: 204 with no rejections is confirmed, while 200 with one rejection,
// or 302 with none, is not.
bool TdtmCBR::RetornoConfirmado(int ARejeicoes, int AHTTPResultCode)
{
    return ARejeicoes == 0 && AHTTPResultCode >= 200 && AHTTPResultCode <= 299;
}

// A change in the table shows here only after something calls AbrirConfiguracao again, as each
// configuration of a component does. A failed read is logged and answered as online registration
// off.
bool TdtmCBR::RegistroOnlineAtivo()
{
    try {
        if (!d->configAberta)
            AbrirConfiguracao();
    } catch (const std::exception& e) {
        LogErro(kAreaBoleto, QStringLiteral("configuracao da cobranca nao lida"), DetalheDaExcecao(e));
        return false;
    }
    // The comparison is exact after trimming: " A " counts, "a" does not.
    return d->config.Tem(QStringLiteral("FORMA_REGISTRO"))
           && d->config.Texto(QStringLiteral("FORMA_REGISTRO")).trimmed() == QLatin1String("A");
}

TKvTipoCobranca TdtmCBR::TipoCobrancaDaConfiguracao(const QString& ANome)
{
    const QString nome = ANome.trimmed();
    if (const auto v = ValorDoNome<TKvTipoCobranca>(nome))
        return *v;
    // An unresolved name raises rather than choosing a default bank, which stops
    // ConfigurarBoletoComponente before the beneficiary's data is filled in.
    throw Exception(QStringLiteral("Instituição de cobrança \"") + nome
                    + QStringLiteral("\" inválida ou não suportada pela versão atual do Kv.\n"
                                     "Acesse Boleto > Configuração e selecione novamente o banco."));
}

// A configured version always wins; the bank's default replaces only a blank one. For cobItau, "
// V3 " gives "V3" and "  " gives "V2".
QString TdtmCBR::VersaoDoWebService(TKvTipoCobranca ATipo, const QString& AVersao)
{
    const QString v = AVersao.trimmed();
    if (!v.isEmpty())
        return v;
    switch (ATipo) {
    case cobSantander:
        return QStringLiteral("V1");
    case cobItau:
    case cobSicred:
        return QStringLiteral("V2");
    case cobBancoob:
    case cobBancoSicoob:
        return QStringLiteral("V3");
    default:
        return QStringLiteral("1.2");
    }
}

// Same precedence as VersaoDoWebService: the configured text first, then the bank's default.
// Several scopes travel in one text separated by spaces, and a bank not listed gets an empty one.
QString TdtmCBR::EscopoDoWebService(TKvTipoCobranca ATipo, const QString& AEscopo)
{
    const QString e = AEscopo.trimmed();
    if (!e.isEmpty())
        return e;
    switch (ATipo) {
    case cobBancoob:
    case cobBancoSicoob:
        return QStringLiteral("cobranca_boletos_incluir cobranca_boletos_consultar");
    case cobBancoDoBrasilAPI:
        return QStringLiteral("cobrancas.boletos-info cobrancas.boletos-requisicao");
    case cobBancoDoBrasilWS:
        return QStringLiteral("cobranca.registro-boletos");
    case cobBancoInter:
        return QStringLiteral("boleto-cobranca.read boleto-cobranca.write");
    default:
        return {};
    }
}

// Answers an empty text when Instalacao.ini does not exist. The path is plain concatenation, so
// PastaDoPrograma must end with a separator.
QString ArquivoCADaCobranca()
{
    const QString arquivo = PastaDoPrograma() + QStringLiteral("Instalacao.ini");
    if (!QFileInfo::exists(arquivo))
        return {};
    return TIniFile(arquivo).ReadString(QStringLiteral("Boleto"), QStringLiteral("ArquivoCA")).trimmed();
}

// The bank is set first because the web service defaults depend on it, and the folder check comes
// last. A raise undoes nothing already assigned, so a component must not be used after one.
void TdtmCBR::ConfigurarBoletoComponente(TKvBoleto& ABoleto)
{
    const TLinhaCBR& c = AbrirConfiguracao();
    // ID_EMPRESA is part of the select, so it can be absent only when the query returned no row.
    if (!c.Tem(QStringLiteral("ID_EMPRESA")))
        throw Exception(QStringLiteral("Configuração da cobrança não foi efetuada, favor corrigir."));
    const auto texto = [&c](const char* coluna) { return c.Texto(QLatin1String(coluna)).trimmed(); };

    // Only the exact text "CNAB 400" selects c400; anything else, blank included, means c240.
    ABoleto.LayoutRemessa = c.Texto(QStringLiteral("CNAB")) == QLatin1String("CNAB 400") ? c400 : c240;
    ABoleto.Banco.SetTipoCobranca(TipoCobrancaDaConfiguracao(c.Texto(QStringLiteral("TIPOCOBRANCA"))));
    const TKvTipoCobranca banco = ABoleto.Banco.TipoCobranca();

    TKvCedente& ced = ABoleto.Cedente;
    ced.Nome = c.Texto(QStringLiteral("EMP_RAZAOSOCIAL"));
    ced.CNPJCPF = SomenteAlfanumericos(c.Texto(QStringLiteral("EMP_CNPJ")));
    // Judged by length once the punctuation is gone: a CNPJ has 14 characters and gives pJuridica,
    // a CPF has 11 and gives pFisica. A blank document also ends up as pFisica.
    ced.TipoInscricao = ced.CNPJCPF.size() > 11 ? pJuridica : pFisica;
    ced.CodigoCedente = texto("CODCEDENTE");
    ced.Convenio = texto("CONVENIO");
    ced.Modalidade = texto("MODALIDADE");
    // A null agency becomes an empty text. Passing through an integer drops leading zeros, so 0123
    // comes out as "123".
    ced.Agencia = c.Nulo(QStringLiteral("AGENCIA")) ? QString() : QString::number(c.Inteiro(QStringLiteral("AGENCIA")));
    ced.AgenciaDigito = texto("AGENCIAD");
    ced.Conta = texto("CONTA");
    ced.ContaDigito = texto("CONTADIG");
    CompletarCedenteAsaas(ABoleto);
    ced.Logradouro = c.Texto(QStringLiteral("EMP_ENDERECO"));
    ced.Complemento = c.Texto(QStringLiteral("EMP_COMPLEMENTO"));
    ced.Bairro = c.Texto(QStringLiteral("EMP_BAIRRO"));
    ced.Cidade = c.Texto(QStringLiteral("CIDADE"));
    ced.CEP = c.Texto(QStringLiteral("EMP_CEP"));
    ced.UF = c.Texto(QStringLiteral("EMP_UF"));
    ced.Telefone = c.Texto(QStringLiteral("EMP_TELEFONE"));

    ABoleto.DirArqRetorno = c.Texto(QStringLiteral("DIRRECEBE"));
    ABoleto.DirArqRemessa = c.Texto(QStringLiteral("DIRENVIA"));

    const bool online = c.Texto(QStringLiteral("FORMA_REGISTRO")).trimmed() == QLatin1String("A");
    TKvWebService& ws = ABoleto.Configuracoes.WebService;
    if (online) {
        ws.Ambiente = AmbienteDoWebService(banco, c.Inteiro(QStringLiteral("WS_AMBIENTE")) == 1);
        ws.VersaoDF = VersaoDoWebService(banco, c.Texto(QStringLiteral("WS_VERSAO_DF")));
        ws.ArquivoCRT = texto("WS_ARQ_CRT");
        ws.ArquivoKEY = texto("WS_ARQ_KEY");
        if (!texto("WS_ARQ_PFX").isEmpty()) {
            ws.ArquivoPFX = texto("WS_ARQ_PFX");
            // Unlike the path above it, the password is not trimmed, so spaces in it count.
            ws.SenhaPFX = c.Texto(QStringLiteral("WS_SENHA_PFX")).toLocal8Bit();
        }
        ced.CedenteWS.ClientID = texto("WS_CLIENT_ID");
        ced.CedenteWS.ClientSecret = texto("WS_CLIENT_SECRET");
        ced.CedenteWS.KeyUser = texto("WS_KEY_USER");
        ced.CedenteWS.Scope = EscopoDoWebService(banco, c.Texto(QStringLiteral("WS_SCOPE")));
        ced.CedenteWS.IndicadorPix = c.Texto(QStringLiteral("PIX_INDICADOR")).trimmed() == QLatin1String("S");
    }
    const qint64 tipoChave = c.Inteiro(QStringLiteral("PIX_TIPO_CHAVE"));
    // The range test protects the cast to the enumeration: a stored 7 leaves the component's key
    // type as it was.
    if (tipoChave >= 0 && tipoChave <= 5)
        ced.PIX.TipoChave = pix::TKvPIXTipoChave(tipoChave);
    ced.PIX.Chave = texto("PIX_CHAVE");

    // The component's own record of each exchange, beside the program.
    const QString logs = PastaDoPrograma() + QStringLiteral("Boleto/Logs");
    QDir().mkpath(logs);
    ws.LogNivel = logSimples;
    ws.PathGravarRegistro = logs;
    ws.NomeArquivoLog = QStringLiteral("BoletoKv.log");
    ws.ArquivoCA = ArquivoCADaCobranca();

    // Compared by address, because the print module's component may be passed here too. Only the
    // module's own one starts a new list of bank PDFs and receives this module's layout, and a
    // layout already linked is kept.
    if (&ABoleto == &d->boleto) {
        d->pdfsDoBanco.clear();
        if (!ABoleto.BoletoFC())
            ABoleto.SetBoletoFC(&d->layout);
    }
    // Must follow the link above, so that the module's own layout gets these settings at the very
    // first configuration.
    if (TKvBoletoFC* fc = ABoleto.BoletoFC()) {
        const qint64 layout = c.Inteiro(QStringLiteral("LAYOUT_IMPRESSAO"));
        if (layout >= 0 && layout <= 10)
            fc->LayOut = TKvBolLayOut(layout);
        // Cleared before the read, so a closed query or a failure prints no brand instead of the
        // previous one. The brand is not essential to the boleto, hence the catch that only logs.
        fc->SoftwareHouse.clear();
        try {
            const db::ConsultaDados& p = d->dados.qryParametro();
            if (p.ativo() && !p.vazio()) {
                QString marca = p.campo(QStringLiteral("TITULO_SISTEMA")).comoTexto().trimmed();
                if (marca.isEmpty())
                    marca = p.campo(QStringLiteral("EMPRESA")).comoTexto().trimmed();
                fc->SoftwareHouse = marca;
            }
        } catch (const std::exception& e) {
            LogAviso(kAreaBoleto, QStringLiteral("marca do boleto nao lida - sai em branco"), DetalheDaExcecao(e));
        }
        fc->DirLogo = PastaDoPrograma() + QStringLiteral("Boleto/Logos");
    }

    // The folders matter only when files are exchanged with the bank. Backslashes are converted
    // just for the test, while the message shows the stored text.
    if (!online) {
        const QString retorno = c.Texto(QStringLiteral("DIRRECEBE"));
        if (retorno.trimmed().isEmpty() || !QFileInfo(SemBarraInvertida(retorno.trimmed())).isDir())
            throw Exception(QStringLiteral("Diretório de Retorno não existe, favor verificar!\n\n") + retorno);
        const QString remessa = c.Texto(QStringLiteral("DIRENVIA"));
        if (remessa.trimmed().isEmpty() || !QFileInfo(SemBarraInvertida(remessa.trimmed())).isDir())
            throw Exception(QStringLiteral("Diretório de Remessa não existe, favor verificar!\n\n") + remessa);
    }
}

void TdtmCBR::ConfigurarBoleta()
{
    ConfigurarBoletoComponente(d->boleto);
}

// ---------------------------------------------------------------------------------------------

void CriarDtmCBR()
{
    // Without Dados nothing is created, and a second call keeps the existing module.
    if (!Dados || Instancia())
        return;
    Instancia() = std::make_unique<TdtmCBR>(*Dados);
    // Published after construction finished; if the constructor raises, dtmCBR stays null.
    dtmCBR = Instancia().get();
}

void LiberarDtmCBR() noexcept
{
    // Cleared before the module is destroyed, so a hook called meanwhile finds no module rather
    // than one half torn down.
    dtmCBR = nullptr;
    Instancia().reset();
}

bool AoBaixarBoletosDaVenda(qint64 venda, QString& mensagem)
{
    mensagem.clear();
    return dtmCBR ? dtmCBR->BaixarBoletosOnlineDaVenda(venda, mensagem) : true;
}

bool AoBaixarBoletosDaOS(qint64 os, QString& mensagem, QString& parcelasEmRemessa)
{
    mensagem.clear();
    parcelasEmRemessa.clear();
    if (!dtmCBR)
        return true;
    int baixados = 0;
    if (!dtmCBR->BaixarBoletosOnlineDaOS(os, mensagem, baixados))
        return false;
    // Asked only after the write-off succeeded; on failure the list stays empty and the message
    // carries the reason. The count in baixados is not passed on to the caller.
    parcelasEmRemessa = dtmCBR->ParcelasDaOSEmRemessa(os);
    return true;
}

bool AoConsultarRegistroOnline()
{
    return dtmCBR && dtmCBR->RegistroOnlineAtivo();
}

bool AoBaixarBoletoDoTitulo(qint64 titulo, const QString& modulo, const QString& documento, QString& mensagem)
{
    mensagem.clear();
    if (!dtmCBR) {
        mensagem = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return dtmCBR->BaixarBoletoOnlineDoTitulo(titulo, modulo, documento, mensagem);
}

// The -1 for a missing module matches the failure answer of RegistrarBoletosNovos, so callers need
// a single test.
int AoRegistrarBoletosNovos(const QList<qint64>& titulos, QString& mensagem)
{
    mensagem.clear();
    if (!dtmCBR) {
        mensagem = QString::fromUtf8(kBoletoNaoCarregado);
        return -1;
    }
    return dtmCBR->RegistrarBoletosNovos(titulos, mensagem);
}

bool AoBaixarBoletosDaFaturaNFe(qint64 nfe, const QString& documento, QString& mensagem, int& baixados)
{
    // Instalment 0 stands for the whole invoice, since a value below 1 selects every instalment.
    return AoBaixarBoletoDaParcelaNFe(nfe, documento, 0, mensagem, baixados);
}

// Both outputs are reset before the module is looked up, so the True given without it always comes
// with a count of 0 and no stale message.
bool AoBaixarBoletoDaParcelaNFe(qint64 nfe, const QString& documento, qint64 parcela, QString& mensagem, int& baixados)
{
    mensagem.clear();
    baixados = 0;
    return dtmCBR ? dtmCBR->BaixarBoletosDaFaturaNFe(nfe, documento, mensagem, baixados, parcela) : true;
}

bool AoBaixarBoletosOnlineDaNFe(qint64 nfe, const QString& documento, QString& mensagem, int& baixados)
{
    mensagem.clear();
    baixados = 0;
    return dtmCBR ? dtmCBR->BaixarBoletosOnlineDaNFe(nfe, documento, mensagem, baixados) : true;
}

QString AoListarParcelasDaNFeEmRemessa(qint64 nfe)
{
    return dtmCBR ? dtmCBR->ParcelasDaNFeEmRemessa(nfe) : QString();
}

bool AoEmitirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, bool registroOnline, QString& pdf, QString& mensagem)
{
    // Emptied first, so a refusal cannot leave the path of an earlier boleto in the caller's
    // variable.
    pdf.clear();
    mensagem.clear();
    if (!dtmCBR) {
        mensagem = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return dtmCBR->EmitirBoletoDaParcelaNFe(nfe, parcela, registroOnline, pdf, mensagem);
}

// Here the PDF's path is an input, so only the message is reset.
bool AoImprimirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, const QString& pdf, QString& mensagem)
{
    mensagem.clear();
    if (!dtmCBR) {
        mensagem = QString::fromUtf8(kBoletoNaoCarregado);
        return false;
    }
    return dtmCBR->ImprimirBoletoDaParcelaNFe(nfe, parcela, pdf, mensagem);
}

} // namespace kalvo
