/*
 * Holds the per-bank rules for registering, checking and cancelling boletos. The decisions take
 * plain values such as bank, API version and carteira; the readers take the answer at index i of
 * ListaRetornoWeb, which pairs with title i of ListadeBoletos. The barcode checks join both: they
 * take the bank's code from the answer, or rebuild it from a stored line, and compare it with the
 * one the component builds. Those checks can change the boleto they are given, and they report a
 * failure through motivo.
 */
#include "people/boleto/uRegrasBoleto.h"

#include "base/Excecoes.h"
#include "base/JsonDeFora.h"
#include "people/boleto/KvBoleto.h"

#include <nlohmann/json.hpp>

namespace kalvo {

namespace {

QString Digitos(const QString& t)
{
    QString d;
    for (const QChar c : t)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

bool EhTitulo(const TKvBoleto& b, int i)
{
    return i >= 0 && i < b.ListadeBoletos.Count();
}

// The list of answers has its own length, so it is checked apart from EhTitulo. Null when title i
// has no answer.
const TKvRetornoWeb* Retorno(const TKvBoleto& b, int i)
{
    return i >= 0 && size_t(i) < b.ListaRetornoWeb.size() ? &b.ListaRetornoWeb[size_t(i)] : nullptr;
}

// A member of an object read as text: only a string or a number counts.
QString Membro(const nlohmann::json& objeto, std::initializer_list<const char*> caminho)
{
    const nlohmann::json* no = &objeto;
    for (const char* nome : caminho) {
        if (!no->is_object())
            return {};
        const auto it = no->find(nome);
        if (it == no->end())
            return {};
        no = &*it;
    }
    if (no->is_string())
        return QString::fromStdString(no->get<std::string>()).trimmed();
    if (no->is_number())
        return QString::fromStdString(no->dump()).trimmed();
    return {};
}

// Blank and discarded text both become a null value, in which Membro finds nothing, so callers
// need no error path.
nlohmann::json LerJson(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return {};
    nlohmann::json j = LerJsonDeFora<nlohmann::json>(texto.toUtf8(), QStringLiteral("do banco"));
    return j.is_discarded() ? nlohmann::json() : j;
}

} // namespace

// Accepts "V2" in either case, or text that reads as the integer 2, such as "02".
bool ApiVersao2(const QString& versaoDF)
{
    const QString v = versaoDF.trimmed().toUpper();
    if (v == u"V2")
        return true;
    bool ok = false;
    return v.toInt(&ok) == 2 && ok;
}

int NumeroDaCarteira(const QString& carteira)
{
    bool ok = false;
    const int n = carteira.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Cora and Asaas number the boleto whatever online says. C6 does so only online, by carteira:
// under V2 just 15 and 21, otherwise all but 16. An unreadable carteira becomes 0, which gives
// false under V2 and true without it.
bool BancoAtribuiNossoNumero(TKvTipoCobranca tipo, bool online, const QString& versaoDF, const QString& carteira)
{
    if (tipo == cobBancoCora || tipo == cobBancoAsaas)
        return true;
    if (tipo != cobBancoC6 || !online)
        return false;
    const int c = NumeroDaCarteira(carteira);
    return ApiVersao2(versaoDF) ? (c == 15 || c == 21) : c != 16;
}

// Wider than the rule above: Inter online follows the bank's data too, although
// NossoNumeroParaEnvio still sends it the document number.
bool BoletoComDadosDoBanco(TKvTipoCobranca tipo, bool online, const QString& versaoDF, const QString& carteira)
{
    return BancoAtribuiNossoNumero(tipo, online, versaoDF, carteira) || (tipo == cobBancoInter && online);
}

bool BancoEntregaPdfDoBoleto(TKvTipoCobranca tipo)
{
    return tipo == cobBancoCora || tipo == cobBancoAsaas;
}

bool BaixaPeloIdDaCobranca(TKvTipoCobranca tipo, bool indicadorPix)
{
    switch (tipo) {
    case cobBancoC6:
    case cobBTGPactual:
    case cobBancoCora:
    case cobBancoAsaas:
        return true;
    case cobBancoInter:
        return indicadorPix;
    default:
        return false;
    }
}

TKvTipoAmbienteWS AmbienteDoWebService(TKvTipoCobranca tipo, bool teste)
{
    if (!teste)
        return tawsProducao;
    return tipo == cobBancoAsaas ? tawsSandBox : tawsHomologacao;
}

QString NomeDoBanco(TKvTipoCobranca tipo)
{
    switch (tipo) {
    case cobBancoC6:
        return QStringLiteral("C6 Bank");
    case cobBancoInter:
        return QStringLiteral("Banco Inter");
    case cobBTGPactual:
        return QStringLiteral("BTG Pactual");
    case cobBancoCora:
        return QStringLiteral("Cora");
    case cobBancoAsaas:
        return QStringLiteral("Asaas");
    default:
        return QStringLiteral("banco");
    }
}

// A bank that numbers the boleto itself gets "0". Bank 1 offline gets the carteira in front: "17"
// and document "123" give "17123".
QString NossoNumeroParaEnvio(TKvTipoCobranca tipo, int numeroBanco, bool online, const QString& carteira,
                             const QString& documento, const QString& versaoDF)
{
    if (BancoAtribuiNossoNumero(tipo, online, versaoDF, carteira))
        return QStringLiteral("0");
    if (numeroBanco == 1 && !online)
        return carteira + documento;
    return documento;
}

QString SeuNumeroDoTitulo(TKvTipoCobranca tipo, bool online, const QString& documento)
{
    // The last ten digits are kept, so "NF 12345678901-2" goes as "3456789012".
    if (tipo == cobBancoC6 && online)
        return Digitos(documento).right(10);
    if (tipo == cobBancoCora || tipo == cobBancoAsaas)
        return documento.trimmed();
    return {};
}

QString DetalhamentoDoTitulo(TKvTipoCobranca tipo, bool online, const QString& documento)
{
    if (tipo == cobBancoCora || (tipo == cobBancoC6 && online))
        return QStringLiteral("Documento ") + documento.trimmed();
    return {};
}

void PreencherDetalhamentoDoTitulo(const TKvBoleto& boleto, TKvTitulo& titulo, bool online)
{
    const QString texto = DetalhamentoDoTitulo(boleto.Banco.TipoCobranca(), online, titulo.NumeroDocumento);
    if (!texto.isEmpty() && titulo.Detalhamento.join(u'\n').trimmed().isEmpty())
        titulo.Detalhamento = QStringList{texto};
}

void CompletarCedenteAsaas(TKvBoleto& boleto)
{
    if (boleto.Banco.TipoCobranca() != cobBancoAsaas)
        return;
    TKvCedente& c = boleto.Cedente;
    if (c.Agencia.trimmed().isEmpty())
        c.Agencia = QStringLiteral("0001");
    if (c.Conta.trimmed().isEmpty())
        c.Conta = QStringLiteral("0");
    if (c.ContaDigito.trimmed().isEmpty())
        c.ContaDigito = QStringLiteral("0");
}

// Counts characters, not digits, so the document must come without punctuation; a masked CNPJ has
// 18.
bool DocumentoEhCNPJ(const QString& documento)
{
    return documento.trimmed().size() == 14;
}

// A rejection refuses the title even with a 2xx status, and the status 0 of an exchange that
// failed on the way is refused too.
bool RetornoWebAceito(int rejeicoes, int http)
{
    return rejeicoes == 0 && http >= 200 && http <= 299;
}

// IDBoleto is read first and TituloRet fills in when it is blank; the line and barcode readers
// below keep the same order.
QString NossoNumeroDoRetorno(const TKvBoleto& boleto, int i)
{
    const TKvRetornoWeb* r = Retorno(boleto, i);
    if (!r)
        return {};
    const QString id = r->IDBoleto.NossoNum.trimmed();
    return id.isEmpty() ? r->TituloRet.NossoNumero.trimmed() : id;
}

QString LinhaDigitavelDoRetorno(const TKvBoleto& boleto, int i)
{
    const TKvRetornoWeb* r = Retorno(boleto, i);
    // For Asaas the answer's line is ignored even when it is filled.
    if (!r || boleto.Banco.TipoCobranca() == cobBancoAsaas)
        return {};
    const QString l = r->IDBoleto.LinhaDig.trimmed();
    return l.isEmpty() ? r->TituloRet.LinhaDig.trimmed() : l;
}

QString CodigoDeBarrasDoRetorno(const TKvBoleto& boleto, int i)
{
    const TKvRetornoWeb* r = Retorno(boleto, i);
    if (!r || !EhTitulo(boleto, i))
        return {};
    const QString c = Digitos(r->IDBoleto.CodBarras);
    return c.isEmpty() ? Digitos(r->TituloRet.CodBarras) : c;
}

QString IdDaCobrancaDoRetorno(const TKvBoleto& boleto, int i)
{
    const TKvRetornoWeb* r = Retorno(boleto, i);
    if (!r)
        return {};
    QString id = r->IDBoleto.IDBoleto.trimmed();
    if (id.isEmpty())
        id = r->TituloRet.NossoNumeroCorrespondente.trimmed();
    // C6 under V2 and BTG replace the id found above, even with a blank, because theirs is read
    // from one fixed field.
    const TKvTipoCobranca tipo = boleto.Banco.TipoCobranca();
    if (tipo == cobBancoC6 && ApiVersao2(boleto.Configuracoes.WebService.VersaoDF))
        id = r->TituloRet.NossoNumeroCorrespondente.trimmed();
    else if (tipo == cobBTGPactual)
        id = r->TituloRet.SeuNumero.trimmed();
    return id;
}

QString IdDaCobrancaNoJson(TKvTipoCobranca tipo, const QString& versaoDF, const QString& json)
{
    const nlohmann::json j = LerJson(json);
    switch (tipo) {
    case cobBancoC6:
        return ApiVersao2(versaoDF) ? Membro(j, {"external_reference_id"}) : Membro(j, {"id"});
    case cobBancoInter: {
        const QString id = Membro(j, {"codigoSolicitacao"});
        return id.isEmpty() ? Membro(j, {"cobranca", "codigoSolicitacao"}) : id;
    }
    case cobBTGPactual:
        // front is undefined on an empty array, hence the test before it; only the first slip is
        // read.
        return j.is_array() && !j.empty() ? Membro(j.front(), {"bankSlipId"}) : QString();
    case cobBancoCora:
    case cobBancoAsaas:
        return Membro(j, {"id"});
    default:
        return {};
    }
}

QString UrlDoPdfNoJson(TKvTipoCobranca tipo, const QString& json)
{
    if (tipo == cobBancoCora)
        return Membro(LerJson(json), {"payment_options", "bank_slip", "url"});
    if (tipo == cobBancoAsaas)
        return Membro(LerJson(json), {"bankSlipUrl"});
    return {};
}

QString PixCopiaEColaNoJson(TKvTipoCobranca tipo, const QString& versaoDF, const QString& json)
{
    if (tipo == cobBancoC6 && ApiVersao2(versaoDF))
        return Membro(LerJson(json), {"payment_method", "pix", "qr_code"});
    if (tipo == cobBancoInter)
        return Membro(LerJson(json), {"pix", "pixCopiaECola"});
    return {};
}

// When the bank's data rules, linhaLocal is not a fallback: a line missing from the answer is
// returned as empty.
QString LinhaDigitavelParaGravar(const TKvBoleto& boleto, int i, bool online, const QString& linhaLocal)
{
    if (EhTitulo(boleto, i)
        && BoletoComDadosDoBanco(boleto.Banco.TipoCobranca(), online, boleto.Configuracoes.WebService.VersaoDF,
                                 boleto.ListadeBoletos[i].Carteira))
        return LinhaDigitavelDoRetorno(boleto, i);
    return linhaLocal;
}

QString LinhaParaCodigoDeBarras(const QString& linha)
{
    const QString d = Digitos(linha);
    if (d.size() == 44)
        return d;
    if (d.size() != 47)
        return {};
    // Reorders the blocks of the typed line and drops the check digits at indexes 9, 20 and 31: 4
    // + 1 + 14 + 5 + 10 + 10 = 44. The general check digit moves from index 32 to 4, ahead of the
    // 14 digits that follow it.
    return d.left(4) + d.mid(32, 1) + d.mid(33, 14) + d.mid(4, 5) + d.mid(10, 10) + d.mid(21, 10);
}

// Takes on the bank's data first, then builds the system's code and compares. Changes to
// NossoNumero and ResponEmissao stay even when the result is false. codigoDoBanco must hold digits
// only, as the system's side is reduced to digits.
bool ConferirCodigoDeBarras(TKvBoleto& boleto, TKvTitulo& titulo, const QString& codigoDoBanco, QString& motivo,
                            bool usarDadosDoBanco, const QString& nossoNumeroDoBanco)
{
    motivo.clear();
    if (usarDadosDoBanco) {
        const QString nn = Digitos(nossoNumeroDoBanco);
        if (nn.isEmpty()) {
            motivo = QStringLiteral("o banco nao devolveu o Nosso Numero");
            return false;
        }
        titulo.NossoNumero = nn;
    }
    try {
        // The size test guards index 43, the last digit. In a C6 code, 3 there sets tbBancoEmite
        // and 4 sets tbCliEmite; another digit leaves the setting as it was.
        if (boleto.Banco.TipoCobranca() == cobBancoC6 && codigoDoBanco.size() == 44) {
            if (codigoDoBanco[43] == u'3')
                boleto.Cedente.ResponEmissao = tbBancoEmite;
            else if (codigoDoBanco[43] == u'4')
                boleto.Cedente.ResponEmissao = tbCliEmite;
        }
        const QString sistema = Digitos(boleto.MontarCodigoBarras(titulo));
        if (sistema == codigoDoBanco)
            return true;
        motivo = QStringLiteral("codigo de barras do banco %1, do sistema %2").arg(codigoDoBanco, sistema);
        return false;
    } catch (const std::exception& e) {
        motivo = MensagemDaExcecao(e);
        return false;
    }
}

// True means no disagreement was found, not that the title was registered: other banks, a missing
// answer and a refused one also return true. A missing barcode fails only when the bank's data
// must be used.
bool ConferirCodigoDeBarrasDoRegistro(TKvBoleto& boleto, int i, QString& motivo)
{
    motivo.clear();
    const TKvTipoCobranca tipo = boleto.Banco.TipoCobranca();
    if (tipo != cobBancoC6 && tipo != cobBancoInter)
        return true;
    const TKvRetornoWeb* r = Retorno(boleto, i);
    if (!r || !RetornoWebAceito(int(r->ListaRejeicao.size()), r->HTTPResultCode) || !EhTitulo(boleto, i))
        return true;
    const bool usar =
        BoletoComDadosDoBanco(tipo, true, boleto.Configuracoes.WebService.VersaoDF, boleto.ListadeBoletos[i].Carteira);
    const QString codigo = CodigoDeBarrasDoRetorno(boleto, i);
    if (!codigo.isEmpty())
        return ConferirCodigoDeBarras(boleto, boleto.ListadeBoletos[i], codigo, motivo, usar,
                                      NossoNumeroDoRetorno(boleto, i));
    if (!usar)
        return true;
    motivo = QStringLiteral("o banco nao devolveu o codigo de barras");
    return false;
}

// Different codes can still give an empty text, when the difference lies outside the listed parts
// or the bank is neither C6 nor Inter.
QString PartesDivergentesDoCodigoDeBarras(TKvTipoCobranca tipo, const QString& doBanco, const QString& doSistema)
{
    if (doBanco.size() != 44 || doSistema.size() != 44)
        return {};
    struct TParte {
        const char* nome;
        int de, ate;
    };
    // Positions count from 1 and include both ends, hence de - 1 and ate - de + 1 below: the C6
    // carteira at 42 to 43 is read with mid(41, 2).
    static const TParte c6[] = {{"o código do cedente", 20, 31}, {"a carteira", 42, 43}};
    static const TParte inter[] = {{"a agência", 20, 23}, {"a carteira", 24, 26}, {"o código do cedente", 27, 33}};
    const TParte* partes = nullptr;
    size_t n = 0;
    if (tipo == cobBancoC6) {
        partes = c6;
        n = std::size(c6);
    } else if (tipo == cobBancoInter) {
        partes = inter;
        n = std::size(inter);
    }
    QStringList textos;
    for (size_t k = 0; k < n; ++k) {
        const TParte& p = partes[k];
        const QString banco = doBanco.mid(p.de - 1, p.ate - p.de + 1);
        const QString sistema = doSistema.mid(p.de - 1, p.ate - p.de + 1);
        if (banco != sistema)
            textos << QString::fromUtf8(p.nome) + QStringLiteral(" (no banco ") + banco
                          + QStringLiteral(", na configuração ") + sistema + u')';
    }
    return textos.join(QStringLiteral("; "));
}

QString DivergenciaDoCodigoDeBarras(const TKvBoleto& boleto, int i)
{
    const QString banco = CodigoDeBarrasDoRetorno(boleto, i);
    // A non-empty code also proves that i is a valid title, since CodigoDeBarrasDoRetorno checks
    // it, so the indexing below needs no test.
    if (banco.isEmpty())
        return {};
    QString sistema;
    try {
        sistema = Digitos(boleto.MontarCodigoBarras(boleto.ListadeBoletos[i]));
    } catch (const std::exception&) {
        return {};
    }
    return PartesDivergentesDoCodigoDeBarras(boleto.Banco.TipoCobranca(), banco, sistema);
}

// Makes a stored registration readable like a fresh answer. The entry is reset first so that
// nothing of an earlier exchange remains, and both places the readers look in are filled. A line
// that does not convert leaves the barcode empty.
void RecriarRetornoDoRegistro(TKvBoleto& boleto, int i, const QString& nossoNumero, const QString& pix,
                              const QString& linha)
{
    if (i < 0)
        return;
    if (boleto.ListaRetornoWeb.size() <= size_t(i))
        boleto.ListaRetornoWeb.resize(size_t(i) + 1);
    TKvRetornoWeb& r = boleto.ListaRetornoWeb[size_t(i)];
    r = TKvRetornoWeb();
    r.HTTPResultCode = 200;
    const QString codigo = LinhaParaCodigoDeBarras(linha);
    r.IDBoleto.NossoNum = r.TituloRet.NossoNumero = nossoNumero.trimmed();
    r.IDBoleto.LinhaDig = r.TituloRet.LinhaDig = linha.trimmed();
    r.IDBoleto.CodBarras = r.TituloRet.CodBarras = codigo;
    if (!pix.trimmed().isEmpty())
        r.TituloRet.EMV = pix.trimmed();
}

// Unlike ConferirCodigoDeBarrasDoRegistro, this is not limited to C6 and Inter. The recreated
// answer stays in place when the check fails; an index outside the list changes only motivo.
bool ConferirRegistroGuardado(TKvBoleto& boleto, int i, const QString& nossoNumero, QString& motivo, const QString& pix,
                              const QString& linha)
{
    motivo.clear();
    if (!EhTitulo(boleto, i)) {
        motivo = QStringLiteral("titulo %1 fora da lista").arg(i);
        return false;
    }
    const bool usar = BoletoComDadosDoBanco(boleto.Banco.TipoCobranca(), true, boleto.Configuracoes.WebService.VersaoDF,
                                            boleto.ListadeBoletos[i].Carteira);
    const QString codigo = LinhaParaCodigoDeBarras(linha);
    RecriarRetornoDoRegistro(boleto, i, nossoNumero, pix, linha);
    if (!codigo.isEmpty())
        return ConferirCodigoDeBarras(boleto, boleto.ListadeBoletos[i], codigo, motivo, usar, nossoNumero);
    if (!usar)
        return true;
    motivo = QStringLiteral("o registro nao guardou a linha digitavel do banco");
    return false;
}

// True also when the bank does not cancel by id, and the title is then left alone; false only when
// a needed id is blank. BTG's id gets one leading slash: "abc" and "/abc" both give "/abc".
bool AplicarIdDaCobranca(const TKvBoleto& boleto, TKvTitulo& titulo, const QString& id)
{
    const TKvTipoCobranca tipo = boleto.Banco.TipoCobranca();
    if (!BaixaPeloIdDaCobranca(tipo, boleto.Cedente.CedenteWS.IndicadorPix))
        return true;
    QString t = id.trimmed();
    if (t.isEmpty())
        return false;
    if (tipo == cobBTGPactual && !t.startsWith(u'/'))
        t.prepend(u'/');
    titulo.NossoNumeroCorrespondente = t;
    return true;
}

bool BoletoVivoNoBanco(const QString& situacao)
{
    const QString s = situacao.trimmed().toUpper();
    return s == u"R" || s == u"P";
}

// The time of day is ignored. Amounts differ from 50 raw units of Currency upwards, in either
// direction, so a raw difference of 49 still counts as the same value.
bool TituloMudouDepoisDoRegistro(Currency valorRegistrado, Currency valorAtual, const QDateTime& vencimentoRegistrado,
                                 const QDateTime& vencimentoAtual)
{
    return vencimentoRegistrado.date() != vencimentoAtual.date()
           || (valorRegistrado - valorAtual).Abs() >= Currency::FromRaw(50);
}

QString HistoricoDoRegistro(const QString& texto)
{
    // The cut at 200 can land just after a space, so the end is trimmed again.
    QString t = texto.trimmed().left(200);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

QString JuntarTextos(const QString& a, const QString& b, const QString& separador)
{
    const QString x = a.trimmed(), y = b.trimmed();
    if (!x.isEmpty() && !y.isEmpty())
        return x + separador + y;
    return x.isEmpty() ? y : x;
}

} // namespace kalvo
