#pragma once

// The SAT data module: the SAT component, the receipt printer and the CF-e receipts of a sale.
// The payment screen and this computer's settings page call ConfiguraSAT before each use, which
// reads the terminal's, the company's and the installation's rows again, so a change on the
// settings pages holds at the next CF-e. No widgets.

#include "base/Currency.h"
#include "dfe/codes/KvDFeTipos.h"
#include "sat/base/KvSATClass.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kalvo {

class TKvSAT;
class TKvPosPrinter;
class TKvSATExtratoClass;
class TKvIntegrador;

// The graphic receipt's own fixed settings, handed to whoever makes it.
struct TAjustesExtratoGrafico {
    int EspacoFinal = 50;
    int LogoWidth = 100;
    int LogoHeigth = 70;
};

// The CF-e receipts come from the printing side, bound at start-up; an unset maker leaves the
// module without that receipt (the SAT component then refuses to print it).
struct TLigacoesSat {
    std::function<std::unique_ptr<TKvSATExtratoClass>(TKvPosPrinter& aImpressora)> CriarExtratoESCPOS;
    std::function<std::unique_ptr<TKvSATExtratoClass>(const TAjustesExtratoGrafico& aAjustes)> CriarExtratoFortes;
    // The shell's dialogs of the test payment; unset, the serial is the proposed one and the
    // answer goes unshown.
    std::function<bool(const QString& titulo, const QString& pergunta, QString& valor)> PedirTexto;
    std::function<void(const QString& titulo, const QString& texto)> MostrarAviso;
};
TLigacoesSat& LigacoesSat();

// What "Testar o SAT" learnt: ready only when the status query answered 08000.
struct TTesteSat {
    bool Pronto = false;
    QString Resposta; // the device's last answer
};

class TDMSat {
public:
    TDMSat();
    ~TDMSat();
    TDMSat(const TDMSat&) = delete;
    TDMSat& operator=(const TDMSat&) = delete;

    TKvSAT& KvSAT1() const;
    TKvPosPrinter& KvPosPrinter1() const;
    TKvSATExtratoClass* KvSATExtratoESCPOS1() const; // null when the printing side gave none
    TKvSATExtratoClass* KvSATExtratoFortes1() const;

    // Raises "Módulo DF-e ainda não foi configurado, impossível continuar!" without the
    // company's VENDAS_PARAMETROS row, the component untouched; the component's refusal of a
    // model stops it before the library, settings and printer; a port that fails, its error.
    // It never initialises the SAT.
    void ConfiguraSAT();
    // The receipt by the terminal's printer type: "1" and "3" the graphic one on the printer
    // PORTA names, anything else the ESC/POS one with its port opened.
    void ConfiguraImpressoraSAT();

    // The component's requests; the codes go to it alone, never to a log.
    void KvSAT1GetcodigoDeAtivacao(QByteArray& Chave) const;
    void KvSAT1GetsignAC(QByteArray& Chave) const;

    // The program folder's "CFe/" and its "Log/", made when missing.
    static QString PastaCFe();
    static QString PastaLog();
    // The log folder, and the printer's log of today in it.
    void ConfigurarArquivosLog();

    // ConfiguraSAT, Inicializar, ConsultarSAT.
    TTesteSat TestarSat();

    // The MF-e Integrador; ConfiguraSAT gives it this computer's folders (Integrador.ini,
    // [Pastas] Input and Output, relative to the program folder) and attaches it to KvSAT1.
    TKvIntegrador& KvIntegrador1() const;
    // The first Valor of an MF-e error answer; any other text as it stands.
    static QString GetErroMFe(const QString& AXML);
    // The VFP-e payment operations. On the MF-e model they go through the SAT's back end,
    // inside its command bracket; otherwise straight through KvIntegrador1.
    void EnviaPagamentoTeste(const QString& aEmitente, Currency aICMSBase, Currency aTotalVenda);
    // Raises GetErroMFe of the Integrador's error answer.
    void EnviarPagamentoPOS(const QString& aChaveAcessoValidador, const QString& aEstabelecimento,
                            const QString& aSerialPOS, const QString& aCNPJ, Currency aTotalIcms, Currency aTotalVenda,
                            const QString& aOrigem);
    // The status of every payment of the sale made in TEF, in row order. A failure stops the
    // loop: the Integrador's error answer when it gave one, else the failure's own text.
    void EnviarPagamentoTEF(int aVenda);
    // A new GUID, braced, 38 characters.
    static QString GerarChaveRequisicao();

private:
    void AplicarPastasDoIntegrador();

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The module's readings of stored texts, as tables without a database.
// TIPO_SAT_DLL, exact; nothing for a text that names no model.
std::optional<TKvSATModelo> ModeloSatPeloTexto(const QString& aTexto);
// CFE_VERSAO with either decimal separator; 0.09 when it is no number.
double VersaoDadosEntDoParametro(const QString& aTexto);
// A CNPJ, IE or IM without spaces, brackets, commas, dashes, dots and slashes.
QString SemPontuacaoDoc(const QString& aTexto);
// EMPRESA.CRT: 1 and 2 Simples, 3 normal; any other keeps the current regime.
TRegTrib RegimeDoCRT(const QString& aCRT, TRegTrib aAtual);

// The request key of the test payment, a fixed GUID of our own.
inline constexpr char ChaveRequisicaoTeste[] = "3c9e5b1a-7d24-4f86-9b0e-52a1c6d8e4f7";

// Created once at start-up, after the fiscal data module, and freed at exit.
extern TDMSat* DMSat;
void CriarDMSat();
void LiberarDMSat() noexcept;

} // namespace kalvo
