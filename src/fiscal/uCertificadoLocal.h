#pragma once

// Which company certificate this computer signs with, applied to the NF-e engine, described
// to the operator and rated. The certificate "store" of this platform is a folder of PFX
// files ("Certificados" in the program folder, or Instalacao.ini [Fiscal] PastaCertificados),
// each opened with the company's certificate password, together with the tokens and smart
// cards (A3) of this computer's PKCS#11 module (Instalacao.ini [Fiscal] ModuloPKCS11, by
// default p11-kit's proxy). The stored password goes to a token only for the certificate the
// shop chose (its serial configured); a token found by the CNPJ asks the operator its PIN, and
// a PFX file of the company that opens wins over it.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kalvo {

namespace db {
class ConjuntoDados;
}
namespace nfe {
class TKvNFe;
}

// Scoped: the connection description has an ocArquivo of its own.
enum class TOrigemCertificado { ocNenhum, ocSerie, ocCNPJ, ocArquivo };

struct TConfigCertificado {
    QString NumeroSerie; // without blanks, upper case
    QString ArquivoPFX;  // trimmed
    QString Senha;       // a secret: never logged
    QString CNPJ;        // digits and capital letters
    int CryptLib = 3;    // 1: PFX-file mode; anything else the store
};

struct TCertificadoInstalado {
    QString Serie;
    QString CNPJ;
    QString Titular;
    QDateTime Vencimento;
    QString Arquivo; // the PFX file that holds it; empty: it is on a token
    QString Emissor; // the issuer's name (tokens: serial numbers are unique per authority only)
};
using TCertificadosInstalados = std::vector<TCertificadoInstalado>;

struct TCertificadoDoComputador {
    TOrigemCertificado Origem = TOrigemCertificado::ocNenhum;
    QString NumeroSerie;
    QString ArquivoPFX;
    QDateTime Vencimento;
    QString Titular;
    bool SerieVencida = false;
    QString Emissor; // of a certificate on a token
};

// Upper case, blanks removed.
QString NormalizarSerie(const QString& aSerie);
// Digits and capital letters of the upper-cased text.
QString LimparCNPJ(const QString& aCNPJ);

// From a VENDAS_PARAMETROS row; a missing or closed dataset gives empty settings with
// CryptLib 3. An empty CNPJ is the row's company's (cached per company).
TConfigCertificado LerConfigCertificado(const db::ConjuntoDados* aDataset, const QString& aCNPJ);

bool CertificadoPorArquivo(const TConfigCertificado& aConfig);
bool CertificadoInstaladoVencido(const TCertificadoInstalado& aCert, const QDateTime& aAgora);
// Same CNPJ, or both of 14 characters with the same root (first 8).
bool CertificadoDoCNPJ(const TCertificadoInstalado& aCert, const QString& aCNPJ);
// The latest-expiring valid one of that CNPJ (exact first, then the root), a PFX file before
// a token; -1 for none.
int EscolherCertificadoDoCNPJ(const TCertificadosInstalados& aLista, const QString& aCNPJ, const QDateTime& aAgora);

// What a path looks like on this platform: a share (UNC, smb:, a mounted network file system).
using TPastaNaRede = std::function<bool(const QString& caminho)>;
// The decision, from the installed list (empty in PFX-file mode) and the settings. With an
// issuer (the one chosen on this computer for that serial) only its certificate is the serial's.
TCertificadoDoComputador EscolherCertificado(const TCertificadosInstalados& aLista, const TConfigCertificado& aConfig,
                                             const QDateTime& aAgora, const TPastaNaRede& aNaRede,
                                             const QString& aEmissor = {});

// The token certificate chosen on this computer (serial and issuer), kept in the program
// folder's Tokens.ini; the issuer of a serial, empty when that serial was not chosen here.
void GuardarEscolhaDoToken(const QString& aSerie, const QString& aEmissor);
QString EmissorEscolhido(const QString& aSerie);

// The world the resolution uses; tests give a clock, a folder and a network rule.
struct TAmbienteCertificado {
    std::function<std::uint64_t()> Tick;   // monotonic milliseconds
    std::function<QDateTime()> Agora;
    std::function<TCertificadosInstalados(const TConfigCertificado&)> Listar; // the store
    TPastaNaRede NaRede;
    static TAmbienteCertificado Real();
};
void DefinirAmbienteCertificado(TAmbienteCertificado aAmbiente);
// Forgets the last resolution (after an installation).
void EsquecerResolucaoCertificado();

// The decision, kept 60 s for the same settings. Each distinct missing, found-by-CNPJ or
// expired situation is logged once.
TCertificadoDoComputador ResolverCertificadoDoComputador(const TConfigCertificado& aConfig);
void AplicarCertificadoNoKv(nfe::TKvNFe& aKv, const TConfigCertificado& aConfig);

QString DescreverCertificadoDoComputador(const TConfigCertificado& aConfig, const TCertificadoDoComputador& aCert);
// 0 fine, 1 warning, 2 missing or expired.
int GravidadeCertificado(const TConfigCertificado& aConfig, const TCertificadoDoComputador& aCert);

// The store's folder.
QString PastaDosCertificados();
// The PKCS#11 module of this computer's tokens (empty: the default one).
QString ModuloDosTokens();
// The certificates of the folder's PFX files that open with the password (one that does not
// is skipped with a warning), then those of the tokens present (a module that does not load
// leaves them out, with a warning once).
TCertificadosInstalados ListarCertificadosInstalados(const QString& aSenha);
// Copies a PFX file into the folder (owner-only) and reports the certificates it added.
using TAoInstalar = std::function<void(const TCertificadosInstalados&)>;
void InstalarCertificadoPFX(const QString& aArquivo, const QString& aSenha, const TAoInstalar& aAoInstalar);

// The certificates this computer can sign with, as the decision lists them (the store of the
// settings' mode; empty in PFX-file mode).
TCertificadosInstalados ListarCertificadosDoComputador(const TConfigCertificado& aConfig);
// One line for a pick list: holder, serial, expiry and where it is.
QString DescreverCertificadoInstalado(const TCertificadoInstalado& aCert);
// Loads the certificate as the NF-e engine would (a token's PIN: the stored password, once,
// by the token rules, else asked of the operator); empty when it loaded, else why not.
QString ProvarCertificado(const TCertificadoInstalado& aCert, const QString& aSenha);

// The server watchdog's reader: expiry and origin ("WINDOWS", "REDE", "ARQUIVO", "AUSENTE").
bool LeitorCertificadoSentinela(QDateTime& aVencimento, QString& aOrigem);

} // namespace kalvo
