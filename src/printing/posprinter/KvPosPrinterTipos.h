#pragma once

#include "base/Excecoes.h"

#include <QString>
#include <initializer_list>

namespace kalvo {

// Failures of the receipt printer; the message is the operator's text.
class EPosPrinterException : public Exception {
public:
    using Exception::Exception;
};

// Configuration columns keep the ordinals of these: the order is fixed.
enum TKvPosPrinterModelo : int {
    ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox, ppEscDiebold, ppEscEpsonP2,
    ppCustomPos, ppEscPosStar, ppEscZJiang, ppEscGPrinter, ppEscDatecs, ppEscSunmi, ppExterno
};
enum TKvPosPaginaCodigo : int { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
enum TKvPosTipoFonte : int {
    ftNormal, ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido, ftItalico, ftFonteB, ftAlturaDupla
};
enum TKvPosTipoAlinhamento : int { alEsquerda, alCentro, alDireita };
enum TKvPosTipoCorte : int { ctTotal, ctParcial };
enum TKvPosDirecao : int { dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda, dirBaixoParaTopo };
enum TKvPosTipoStatus : int {
    stErro, stApenasEscrita, stPoucoPapel, stSemPapel, stGavetaAberta, stImprimindo, stOffLine, stTampaAberta,
    stErroLeitura, stSlip, stMICR, stAguardandoSlip, stTOF, stBOF
};
// The stage of a cheque operation reported while waiting for the cheque.
enum TKvPosOperacaoCheque : int { agcCancelado, agcConcluido, agcSleep, agcImpressao, agcLerCMC7 };

// A set of the values of a small enumeration (at most 32 members).
template <class E>
class TConjunto {
public:
    constexpr TConjunto() = default;
    constexpr TConjunto(std::initializer_list<E> membros)
    {
        for (E m : membros)
            bits_ |= Bit(m);
    }
    constexpr bool Contem(E m) const { return (bits_ & Bit(m)) != 0; }
    constexpr bool Vazio() const { return bits_ == 0; }
    constexpr void Incluir(E m) { bits_ |= Bit(m); }
    constexpr void Excluir(E m) { bits_ &= ~Bit(m); }
    constexpr void Alternar(E m) { bits_ ^= Bit(m); }
    constexpr TConjunto Com(E m, bool incluir) const
    {
        TConjunto r = *this;
        if (incluir)
            r.Incluir(m);
        else
            r.Excluir(m);
        return r;
    }
    // Keeps only the members that are also in outro.
    constexpr TConjunto Intersecao(TConjunto outro) const
    {
        TConjunto r;
        r.bits_ = bits_ & outro.bits_;
        return r;
    }
    constexpr unsigned Bits() const { return bits_; }
    constexpr bool operator==(const TConjunto&) const = default;

private:
    static constexpr unsigned Bit(E m) { return 1u << unsigned(m); }
    unsigned bits_ = 0;
};

using TKvPosFonte = TConjunto<TKvPosTipoFonte>;
using TKvPosPrinterStatus = TConjunto<TKvPosTipoStatus>;

// The model of a terminal's MODELO text ("BEMATECH", "VOX"...), compared exactly; anything
// else is plain text.
TKvPosPrinterModelo ModeloPeloTexto(const QString& AModelo);

// The value names as the printer log writes them ("ppEscPosEpson", "stSemPapel").
QString NomeDoModelo(TKvPosPrinterModelo modelo);
QString NomeDoStatus(TKvPosTipoStatus status);
// "stSemPapel, stGavetaAberta, ": each member followed by ", ", in the order of the enumeration.
QString NomesDoStatus(TKvPosPrinterStatus status);

// Barcode settings; 0 means the printer's default.
struct TKvECFConfigBarras {
    bool MostrarCodigo = false;
    int LarguraLinha = 0;
    int Altura = 0;
    int Margem = 0;
};

// QR settings; the writers keep each value in the range the printers accept.
class TKvConfigQRCode {
public:
    int Tipo() const { return fTipo; }
    int LarguraModulo() const { return fLarguraModulo; }
    int ErrorLevel() const { return fErrorLevel; }
    void SetTipo(int valor);          // 1..2
    void SetLarguraModulo(int valor); // 1..16
    void SetErrorLevel(int valor);    // 0..3 (L, M, Q, H)

private:
    int fTipo = 2;
    int fLarguraModulo = 4;
    int fErrorLevel = 0;
};

// The logo kept in the printer's memory: its two key codes and its scale factors.
struct TKvConfigLogo {
    bool IgnorarLogo = false;
    quint8 KeyCode1 = 32;
    quint8 KeyCode2 = 32;
    quint8 FatorX = 1;
    quint8 FatorY = 1;
};

// The cash-drawer pulse; SinalInvertido for drawers whose sensor reads the other way.
struct TKvConfigGaveta {
    bool SinalInvertido = false;
    quint8 TempoON = 50;
    quint8 TempoOFF = 200;
};

// The page-mode region.
struct TKvConfigModoPagina {
    int Largura = 0;
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    TKvPosDirecao Direcao = dirEsquerdaParaDireita;
    quint8 EspacoEntreLinhas = 0;
};

} // namespace kalvo
