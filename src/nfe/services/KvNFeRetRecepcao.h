#pragma once

// The receipt query: the result of an asynchronous batch, asked for with its receipt number
// until it is no longer in processing, each protocol then attached to its note.

#include "nfe/services/KvNFeWebServiceLote.h"

#include "nfe/model/KvNFeColecao.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kalvo::nfe {

// Runs `Troca` once, then again after each wait of `Intervalo` while it answers true (still in
// processing) and fewer than `Tentativas` further rounds were made. The number of exchanges.
int ConsultarEmTentativas(int Tentativas, std::uint32_t Intervalo, const std::function<bool()>& Troca,
                          const std::function<void(std::uint32_t)>& Esperar);

struct TConsReciDFe {
    TConsReciDFe(QString AVersao, QString AGrupo, QString ANameSpace);
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString nRec;
    // One line, no declaration.
    QString GerarXML() const;
    QString ObterNomeArquivo() const;

private:
    QString FVersao, FGrupo, FNameSpace;
};

struct TProtDFeCollectionItem {
    QString Id;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    QString chDFe;
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    QString XMLprotDFe; // the protocol element itself
};

class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(QString AGrupo = QStringLiteral("NFe")) : FGrupo(std::move(AGrupo)) {}
    QString XmlRetorno;
    QString versao;
    TKvTipoAmbiente tpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    QString nRec;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;
    int cMsg = 0;
    QString xMsg;
    TColecao<TProtDFeCollectionItem> ProtDFe;
    // True for an empty text and for a text read; false when it is no XML.
    bool LerXML();

private:
    QString FGrupo;
};

class TNFeRetRecepcao : public TNFeWebServiceLote {
public:
    TNFeRetRecepcao(TKvNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRetRecepcao() override;
    // Also takes back from the loaded notes what the previous answer's protocols gave them.
    void Clear() override;
    // The first wait, then the rounds of the query; the status goes back to idle also when an
    // exchange raises. True when the batch was processed and some note is authorised.
    bool Executar() override;

    QString Recibo() const { return FRecibo.trimmed(); }
    void SetRecibo(const QString& AValue) { FRecibo = AValue; }
    QString Protocolo;
    QString ChaveNFe;
    QString versao;
    TKvTipoAmbiente TpAmb = TKvTipoAmbiente::taHomologacao;
    QString verAplic;
    int cStat = 0;
    int cUF = 0;
    QString xMotivo;
    int cMsg = 0;
    QString xMsg;
    TRetConsReciDFe& NFeRetorno() { return *FNFeRetorno; }

    // The waits, replaceable by tests (milliseconds).
    std::function<void(std::uint32_t)> Esperar;

protected:
    QString NomeClasse() const override { return QStringLiteral("TNFeRetRecepcao"); }
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    // The status is Executar's to put back.
    void EncerrarServico() override { RestaurarTransporte(); }
    QString MontarMsgRetorno() override;
    QString PrefixoNomeArquivo() override { return Recibo(); }

private:
    bool AplicarProtocolos();

    QString FRecibo;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

} // namespace kalvo::nfe
