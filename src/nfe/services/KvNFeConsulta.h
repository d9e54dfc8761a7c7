#pragma once

// The protocol query: the situation of one note by its access key. For a loaded note with that
// key it rebuilds the protocol and the processed document, and saves the note, the note with
// its events, and each event.

#include "nfe/services/KvNFeRetConsSit.h"
#include "nfe/services/KvNFeWebService.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace kalvo::nfe {

class NotaFiscal;
class TNotasFiscais;

class TNFeConsulta : public TNFeWebService {
public:
    TNFeConsulta(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeConsulta() override;
    void Clear() override;

    const QString& NFeChave() const { return FNFeChave; }
    // The key without its text prefix must be valid, else EKvNFeException
    // "Chave "<as written>" inválida."; the 44 digits are kept.
    void SetNFeChave(const QString& AValue);
    bool ExtrairEventos = false;

    // The protocol that decides the situation: a cancellation's, else the authorisation's.
    QString Protocolo;
    QDateTime DhRecbto;
    QString XMotivo;
    QString versao;
    TKvTipoAmbiente TpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    // The note and its events in one document (NFeDFe), when the answer had events.
    QString RetNFeDFe;

    TProcDFe& protNFe() { return *FprotNFe; }
    TRetCancNFe& retCancNFe() { return *FretCancNFe; }
    TRetEventoNFeCollection& procEventoNFe() { return *FprocEventoNFe; }

    // Each procEventoNFe of the text, with the version and the national namespace, into the
    // event folder of its type, author and date. The file is named by the event's Id only when
    // that is two letters and 52 digits, else by the time: a name from the answer never makes
    // a path.
    void SalvarEventos(const QString& ARetEventos, const QString& AVersao);

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeConsulta"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    QString MontarUFSoap() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    QString MontarMsgRetorno() override;
    QString PrefixoNomeArquivo() override;

private:
    // The steps of TratarResposta.
    void LerRetorno(TRetConsSitNFe& ret);
    void LerSituacao(const TRetConsSitNFe& ret);
    NotaFiscal* NotaDaChave();
    void GuardarDenegacao(const TRetConsSitNFe& ret);
    // False when the loaded note's protocol is kept as it was.
    bool AtualizarProtocolo(const TRetConsSitNFe& ret, NotaFiscal& nota);
    void MontarNFeDFe(NotaFiscal& nota, const QString& eventos);
    void SalvarNotaConsultada(NotaFiscal& nota, bool temEventos, const QString& eventos, const QString& versaoEventos);

    TNotasFiscais& FNotasFiscais;
    QString FNFeChave;
    std::unique_ptr<TProcDFe> FprotNFe;
    std::unique_ptr<TRetCancNFe> FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

} // namespace kalvo::nfe
