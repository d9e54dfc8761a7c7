#pragma once

// The PIX component: the receiver, the environment, the proxy, time-out and roots of every
// call, the log, and the PSP client in use; it builds static and dynamic BR Codes from the
// receiver's data.

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace kalvo::pix {

class TKvPSP;

enum TKvPixCDAmbiente : int { ambTeste, ambProducao, ambPreProducao };

class TKvPixRecebedor {
public:
    const QString& Nome() const { return nome_; }
    // Trimmed, cut to 25 characters, unaccented.
    void SetNome(const QString& valor);
    const QString& Cidade() const { return cidade_; }
    // Trimmed, cut to 15 characters, unaccented.
    void SetCidade(const QString& valor);
    const QString& UF() const { return uf_; }
    // Trimmed; a non-empty value must be a state's abbreviation (EKvPixException otherwise).
    void SetUF(const QString& valor);
    const QString& CEP() const { return cep_; }
    void SetCEP(const QString& valor); // digits only
    int CodCategoriaComerciante() const { return mcc_; }
    // 0 or 100 to 9999: "MCC fora da Faixa, 0100-9999" otherwise.
    void SetCodCategoriaComerciante(int valor);

    void Clear();
    void Assign(const TKvPixRecebedor& Source);

private:
    QString nome_, cidade_, uf_, cep_;
    int mcc_ = 0;
};

struct TKvPixDadosAutomacao {
    QString NomeSoftwareHouse;
    QString CNPJSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;
    void Clear() { *this = {}; }
    void Assign(const TKvPixDadosAutomacao& Source) { *this = Source; }
};

// Pass is a credential: it never reaches the log.
struct TKvHttpProxy {
    QString Host;
    QString Port;
    QString User;
    QString Pass;
    void Clear() { *this = {}; }
    void Assign(const TKvHttpProxy& Source) { *this = Source; }
};

class TKvPixCD {
public:
    TKvPixCD();
    ~TKvPixCD();
    TKvPixCD(const TKvPixCD&) = delete;
    TKvPixCD& operator=(const TKvPixCD&) = delete;

    QString Nome; // the component's name, for the linking lines

    TKvPixRecebedor& Recebedor() { return recebedor_; }
    void SetRecebedor(const TKvPixRecebedor& valor) { recebedor_.Assign(valor); }
    TKvPixDadosAutomacao& DadosAutomacao() { return dadosAutomacao_; }
    void SetDadosAutomacao(const TKvPixDadosAutomacao& valor) { dadosAutomacao_.Assign(valor); }
    TKvHttpProxy& Proxy() { return proxy_; }
    const TKvHttpProxy& Proxy() const { return proxy_; }
    void SetProxy(const TKvHttpProxy& valor) { proxy_.Assign(valor); }

    int TimeOut = 90000; // milliseconds; 0 leaves the HTTP client's own
    TKvPixCDAmbiente Ambiente = ambTeste;
    // Roots trusted besides the system's, for providers under a CA of their own.
    QString ArquivoCA;
    QString ArqLOG;  // empty: no file
    int NivelLog = 1;
    bool ValidarCopiaECola = true;

    // Sees every line first; Tratado = true keeps it out of the file.
    std::function<void(const QString& ALogLine, bool& Tratado)> QuandoGravarLog;
    std::function<void()> OnQuandoAlterarPSP;
    // The time of the log lines and of the token validity.
    std::function<QDateTime()> Agora = [] { return QDateTime::currentDateTime(); };

    TKvPSP* PSP() const { return psp_; }
    // Logs the change, drops the old PSP's link back, links the new one and fires the event.
    void SetPSP(TKvPSP* valor);

    void RegistrarLog(const QString& ALinha, int aNivelLog = 1);

    QString GerarQRCodeEstatico(const QString& ChavePix, Currency Valor, const QString& infoAdicional = {},
                                const QString& TxId = {});
    // With the linked PSP's key.
    QString GerarQRCodeEstatico(Currency Valor, const QString& infoAdicional = {}, const QString& TxId = {});
    // TxID empty and Valor 0 leave those elements out.
    QString GerarQRCodeDinamico(const QString& Location, const QString& TxID = {}, Currency Valor = Currency());

private:
    friend class TKvPSP;
    // The PSP's side of the link, without calling back.
    void LigarPSP(TKvPSP* psp);
    void PSPDestruido(TKvPSP* psp);
    void ConferirRecebedor(QString& erros) const;
    [[noreturn]] void Levantar(const QString& mensagem);

    TKvPixRecebedor recebedor_;
    TKvPixDadosAutomacao dadosAutomacao_;
    TKvHttpProxy proxy_;
    TKvPSP* psp_ = nullptr;
    QString nomeClassePSP_;
};

} // namespace kalvo::pix
