/*
 * Holds what the SAT back ends share: parsing of "|"-separated answers, conversion between status
 * texts and enums, settings, save folders and the handling of the shared library. The commands of
 * TKvSATClass throw until a subclass overrides them. Inicializar calls the virtual
 * LoadDLLFunctions, in which a subclass can bind its entries one by one with VincularFuncao, and
 * unloads again if anything throws. Settings and folders turn to the TKvSATDono owner for its data
 * and tell it about changes.
 */
#include "sat/base/KvSATClass.h"

#include "base/Programa.h"
#include "dfe/codes/KvDFeUtil.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <dlfcn.h>

namespace kalvo {

namespace {

// Empty, non-numeric or out-of-range text gives 0, so callers cannot tell a bad field from a real
// 0.
int ComoInteiro(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Compares with '0' to '9' directly because QChar::isDigit would also accept the digits of other
// scripts.
bool QuatroDigitos(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.size() != 4) return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The enums are cast to and from positions in these arrays, so the order of the texts must follow
// the order of the enum values.
const std::array<const char*, 2> textosLan = {"CONECTADO", "NAO_CONECTADO"};
const std::array<const char*, 3> textosBateria = {"ALTO", "MEDIO", "BAIXO"};
const std::array<const char*, 5> textosEstado = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE",
                                                 "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};

template <std::size_t N>
QString TextoDe(const std::array<const char*, N>& textos, std::size_t i)
{
    // A value outside the array gives an empty string instead of reading past its end.
    return i < N ? QString::fromLatin1(textos[i]) : QString();
}

template <std::size_t N>
int PosicaoDe(const std::array<const char*, N>& textos, const QString& s)
{
    // The match is exact and case-sensitive; -1 means no text fits.
    for (std::size_t i = 0; i < N; ++i)
        if (s == QLatin1String(textos[i])) return int(i);
    return -1;
}

} // namespace

void TKvSATResposta::Clear()
{
    *this = TKvSATResposta();
}

void TKvSATResposta::SetRetornoStr(const QString& AValue)
{
    // Resets everything first, so a short or empty answer keeps no fields from the one before.
    Clear();
    retornoStr_ = AValue;
    if (AValue.isEmpty()) return;
    // Empty fields are kept because the meaning of a field depends on its position.
    RetornoLst = AValue.split(u'|', Qt::KeepEmptyParts);
    if (RetornoLst.size() > 1) {
        numeroSessao = ComoInteiro(RetornoLst[0]);
        codigoDeRetorno = ComoInteiro(RetornoLst[1]);
    }
    // The message is the third field, or the fourth after a four-digit error code.
    qsizetype pos = 2;
    // With "7|6000|0000|OK|5|Fim" the third field has four digits, so the message is read from
    // index 3. With "7|6000|OK|5|Fim" it is read from index 2, and codigoDeErro keeps its cleared
    // value.
    if (RetornoLst.size() >= 3 && QuatroDigitos(RetornoLst[2])) {
        codigoDeErro = ComoInteiro(RetornoLst[2]);
        pos = 3;
    }
    // The message needs two more fields after it. "7|6000|OK" has only three fields, not more than
    // four, so the whole answer becomes the message.
    if (RetornoLst.size() > pos + 2) {
        mensagemRetorno = RetornoLst[pos].trimmed();
        codigoSEFAZ = ComoInteiro(RetornoLst[pos + 1]);
        mensagemSEFAZ = RetornoLst[pos + 2].trimmed();
    } else {
        mensagemRetorno = AValue;
    }
}

QString TKvSATStatus::StatusLanToStr(TKvSATStatusLan t) { return TextoDe(textosLan, std::size_t(t)); }

TKvSATStatusLan TKvSATStatus::StrToStatusLan(const QString& s, bool& ok)
{
    ok = true;
    // Ignores case and takes every other text as not connected; ok is true even for unknown text,
    // unlike in the two conversions below.
    return s.toUpper() == QLatin1String("CONECTADO") ? TKvSATStatusLan::lanCONECTADO
                                                     : TKvSATStatusLan::lanNAO_CONECTADO;
}

QString TKvSATStatus::NivelBateriaToStr(TKvSATNivelBateria t) { return TextoDe(textosBateria, std::size_t(t)); }

TKvSATNivelBateria TKvSATStatus::StrToNivelBateria(const QString& s, bool& ok)
{
    const int i = PosicaoDe(textosBateria, s);
    ok = i >= 0;
    // On unknown text the returned level is only a filler, so callers must look at ok first.
    return ok ? TKvSATNivelBateria(i) : TKvSATNivelBateria::batALTO;
}

QString TKvSATStatus::EstadoOperacaoToStr(TKvSATEstadoOperacao t) { return TextoDe(textosEstado, std::size_t(t)); }

TKvSATEstadoOperacao TKvSATStatus::StrToEstadoOperacao(const QString& s, bool& ok)
{
    const int i = PosicaoDe(textosEstado, s);
    ok = i >= 0;
    return ok ? TKvSATEstadoOperacao(i) : TKvSATEstadoOperacao::opDESBLOQUEADO;
}

void TKvSATConfig::SetEhUTF8(bool valor)
{
    // 65001 is the UTF-8 code page. Switching UTF-8 off resets only that value, so a page such as
    // 1252 stays as it was.
    if (valor)
        PaginaDeCodigo = 65001;
    else if (PaginaDeCodigo == 65001)
        PaginaDeCodigo = 0;
}

void TKvSATConfig::SetXmlSignLib(TSSLXmlSignLib valor)
{
    // The owner is told before the field changes; a configuration without an owner just stores the
    // value.
    if (dono_) dono_->SetXmlSignLibDoDono(valor);
    xmlSignLib_ = valor;
}

void TKvSATConfig::Clear()
{
    // The assignment below replaces the whole object, so the code page and the owner are saved
    // first. The code page survives a Clear, and the owner is then told the default signing
    // library.
    const auto pagina = PaginaDeCodigo;
    TKvSATDono* dono = dono_;
    *this = TKvSATConfig(dono);
    PaginaDeCodigo = pagina;
    if (dono) dono->SetXmlSignLibDoDono(xmlSignLib_);
}

void TKvSATConfigArquivos::SetSepararPorMes(bool valor)
{
    // Together with SetSepararPorDia this keeps one rule: day folders exist only inside month
    // folders. Turning months off turns days off, and turning days on turns months on.
    porMes_ = valor;
    if (!valor) porDia_ = false;
}

void TKvSATConfigArquivos::SetSepararPorDia(bool valor)
{
    porDia_ = valor;
    if (valor) porMes_ = true;
}

QString TKvSATConfigArquivos::LimparPasta(const QString& valor)
{
    // Strips both kinds of trailing separator; text made only of separators ends up empty.
    QString p = valor.trimmed();
    while (p.endsWith(u'/') || p.endsWith(u'\\')) p.chop(1);
    return p;
}

namespace {
QString PastaOuPadrao(QString& pasta, const char* padrao)
{
    // The default is stored in the member on first use, which is why the folder getters are not
    // const.
    if (pasta.isEmpty()) pasta = PastaDoPrograma() + QLatin1String(padrao);
    return pasta;
}
} // namespace

QString TKvSATConfigArquivos::PastaCFeVenda() { return PastaOuPadrao(pastaVenda_, "Vendas"); }
QString TKvSATConfigArquivos::PastaCFeCancelamento() { return PastaOuPadrao(pastaCanc_, "Cancelamentos"); }
QString TKvSATConfigArquivos::PastaEnvio() { return PastaOuPadrao(pastaEnvio_, "Enviado"); }

QString TKvSATConfigArquivos::CalcPath(const QString& APath, const QString& CNPJ, const QDateTime& Data)
{
    // With "/v", digits 12345 and 5 March 2024, and the CNPJ, year, month and day levels on, the
    // path is "/v/12345/2024/03/05/". Without the year level the month carries it:
    // "/v/12345/202403/05/".
    QString pasta = APath.isEmpty() ? PastaCFeVenda() : APath;
    auto juntar = [&pasta](const QString& sub) {
        if (!pasta.endsWith(u'/')) pasta += u'/';
        pasta += sub;
    };
    QString cnpj = ApenasDigitos(CNPJ);
    if (SepararPorCNPJ) {
        // The issuer's CNPJ stands in for a missing one; if that is empty too, the level is left
        // out.
        if (cnpj.isEmpty()) cnpj = ApenasDigitos(dono_.emit_CNPJ());
        if (!cnpj.isEmpty()) juntar(cnpj);
    }
    if (SepararPorModelo) juntar(dono_.PrefixoCFe());
    if (SepararPorAno || porMes_ || porDia_) {
        // An invalid date means today for the folders, but the owner's call below still gets the
        // date as it was passed.
        const QDate dia = Data.isValid() ? Data.date() : QDate::currentDate();
        if (SepararPorAno) juntar(dia.toString(QStringLiteral("yyyy")));
        if (porMes_) juntar(dia.toString(SepararPorAno ? QStringLiteral("MM") : QStringLiteral("yyyyMM")));
        if (porDia_) juntar(dia.toString(QStringLiteral("dd")));
    }
    dono_.CalcPathDoDono(pasta, cnpj, Data);
    // Checked after the owner's call, so the returned path ends in a slash.
    if (!pasta.endsWith(u'/')) pasta += u'/';
    return pasta;
}

void TKvSATConfigArquivos::Clear()
{
    pastaVenda_.clear();
    pastaCanc_.clear();
    SalvarCFe = SalvarCFeCanc = SalvarEnvio = false;
    SepararPorCNPJ = SepararPorModelo = false;
    porMes_ = porDia_ = false;
    PrefixoArqCFe = QStringLiteral("AD");
    PrefixoArqCFeCanc = QStringLiteral("ADC");
}

TKvSATClass::TKvSATClass(TKvSATDono& dono) : dono_(dono) {}

TKvSATClass::~TKvSATClass()
{
    if (biblioteca_) dlclose(biblioteca_);
}

void TKvSATClass::ErroNaoImplementado(const char* operacao) const
{
    // Throws on every call, which is why the command stubs below need no return statement.
    throw EKvSATErro(QStringLiteral("Procedure: %1 \r\n não implementada para o SAT: %2")
                         .arg(QLatin1String(operacao), modeloStr_));
}

void TKvSATClass::LoadDLLFunctions() { ErroNaoImplementado("LoadDLLFunctions"); }

void TKvSATClass::UnLoadDLLFunctions()
{
    // The handle is nulled after closing, so a second unload does nothing and a later
    // VincularFuncao opens the library again.
    if (biblioteca_) dlclose(biblioteca_);
    biblioteca_ = nullptr;
}

void TKvSATClass::Inicializar()
{
    try {
        LoadDLLFunctions();
    } catch (...) {
        // A half-bound library is never left behind.
        UnLoadDLLFunctions();
        // Passes on the original error after the cleanup, so the caller learns why the load
        // failed.
        throw;
    }
}

void TKvSATClass::VincularFuncao(const char* nome, void*& entrada)
{
    // An entry already bound is kept, so repeating a load only fills the gaps.
    if (entrada) return;
    const QString arquivo = GetNomeDLL();
    // Only a name with a slash is looked up on disk; a bare name is left to the search path of
    // dlopen.
    if (arquivo.contains(u'/') && !QFileInfo::exists(arquivo))
        throw EKvSATErro(QStringLiteral("Arquivo não encontrado: ") + arquivo);
    // The first binding opens the library and later ones reuse the handle. RTLD_NOW makes
    // unresolved symbols fail here rather than in the middle of a command, and RTLD_LOCAL keeps
    // its symbols out of libraries loaded later.
    if (!biblioteca_) biblioteca_ = dlopen(QFile::encodeName(arquivo).constData(), RTLD_NOW | RTLD_LOCAL);
    if (biblioteca_) entrada = dlsym(biblioteca_, nome);
    // Covers both a library that did not open and a name it does not export, so the message alone
    // does not tell which.
    if (!entrada)
        throw EKvSATErro(QStringLiteral("Erro ao carregar a função: %1 na Biblioteca: %2")
                             .arg(QLatin1String(nome), arquivo));
}

#define KV_NAO_IMPLEMENTADA(nome) ErroNaoImplementado(#nome)
QByteArray TKvSATClass::AssociarAssinatura(const QByteArray&, const QByteArray&) { KV_NAO_IMPLEMENTADA(AssociarAssinatura); }
QByteArray TKvSATClass::AtivarSAT(int, const QByteArray&, int) { KV_NAO_IMPLEMENTADA(AtivarSAT); }
QByteArray TKvSATClass::AtualizarSoftwareSAT() { KV_NAO_IMPLEMENTADA(AtualizarSoftwareSAT); }
QByteArray TKvSATClass::BloquearSAT() { KV_NAO_IMPLEMENTADA(BloquearSAT); }
QByteArray TKvSATClass::CancelarUltimaVenda(const QByteArray&, const QByteArray&) { KV_NAO_IMPLEMENTADA(CancelarUltimaVenda); }
QByteArray TKvSATClass::ComunicarCertificadoICPBRASIL(const QByteArray&) { KV_NAO_IMPLEMENTADA(ComunicarCertificadoICPBRASIL); }
QByteArray TKvSATClass::ConfigurarInterfaceDeRede(const QByteArray&) { KV_NAO_IMPLEMENTADA(ConfigurarInterfaceDeRede); }
QByteArray TKvSATClass::ConsultarNumeroSessao(int) { KV_NAO_IMPLEMENTADA(ConsultarNumeroSessao); }
QByteArray TKvSATClass::ConsultarSAT() { KV_NAO_IMPLEMENTADA(ConsultarSAT); }
QByteArray TKvSATClass::ConsultarStatusOperacional() { KV_NAO_IMPLEMENTADA(ConsultarStatusOperacional); }
QByteArray TKvSATClass::DesbloquearSAT() { KV_NAO_IMPLEMENTADA(DesbloquearSAT); }
QByteArray TKvSATClass::EnviarDadosVenda(const QByteArray&) { KV_NAO_IMPLEMENTADA(EnviarDadosVenda); }
QByteArray TKvSATClass::ExtrairLogs() { KV_NAO_IMPLEMENTADA(ExtrairLogs); }
QByteArray TKvSATClass::TesteFimAFim(const QByteArray&) { KV_NAO_IMPLEMENTADA(TesteFimAFim); }
QByteArray TKvSATClass::TrocarCodigoDeAtivacao(const QByteArray&, int, const QByteArray&) { KV_NAO_IMPLEMENTADA(TrocarCodigoDeAtivacao); }
QByteArray TKvSATClass::ConsultarUltimaSessaoFiscal() { KV_NAO_IMPLEMENTADA(ConsultarUltimaSessaoFiscal); }
#undef KV_NAO_IMPLEMENTADA

} // namespace kalvo
