#pragma once

#include "dfe/codes/KvDFeTipos.h"

#include <QString>

// The contingency modes of the fiscal documents: the emission type of a key, the authoriser
// that stands in for each state, the valid modes and the operator's motive. No state, no failure.
namespace kalvo {

enum class TDocumentoFiscal : std::uint8_t { dfNFe, dfCTe, dfMDFe };

QString LimparChaveDFe(const QString& chave);
TKvTipoEmissao TipoEmissaoDaChaveDFe(const QString& chave); // not 44 characters: normal
int CodigoTipoEmissaoDFe(TKvTipoEmissao tipo);
TKvTipoEmissao SVCDaUF(TDocumentoFiscal doc, const QString& uf); // none: teNormal
bool ModoSVCValido(TDocumentoFiscal doc, TKvTipoEmissao tipo);
bool ContingenciaOfflineValida(TDocumentoFiscal doc, TKvTipoEmissao tipo);
QString SiglaTipoEmissao(TDocumentoFiscal doc, TKvTipoEmissao tipo);
QString DescricaoTipoEmissao(TDocumentoFiscal doc, TKvTipoEmissao tipo);
QString NormalizarMotivoContingencia(const QString& texto);
bool MotivoContingenciaValido(const QString& texto); // 15 characters or more once cleaned
QString MotivoPadraoContingencia(TDocumentoFiscal doc, const QString& uf);

// The NF-e forms.
TKvTipoEmissao TipoEmissaoDaChaveNFe(const QString& chave);
int CodigoTipoEmissaoNFe(TKvTipoEmissao tipo);
TKvTipoEmissao SVCDaUFNFe(const QString& uf);
bool ModoSVCNFe(TKvTipoEmissao tipo);
bool ContingenciaOfflineNFe(TKvTipoEmissao tipo);
QString SiglaTipoEmissaoNFe(TKvTipoEmissao tipo);
QString DescricaoTipoEmissaoNFe(TKvTipoEmissao tipo);
QString NormalizarMotivoContingenciaNFe(const QString& texto);
bool MotivoContingenciaNFeValido(const QString& texto);
QString MotivoPadraoContingenciaNFe(const QString& uf);
bool UFAceitaEPEC(const QString& uf);

// Live feedback of the motive field; the dialog copies it into its own field state (this
// layer has no widgets).
struct TEstadoMotivo {
    QString Texto;
    bool Sucesso = false; // else the information level
    bool Libera = false;
};
void AvaliarMotivoContingencia(const QString& texto, TEstadoMotivo& estado);

} // namespace kalvo
