#pragma once

// The elements of the tax-reform (IBS, CBS, IS) groups, each described once: the writer takes
// id, size, format and description from its row, the reader loops over the rows. The reform's
// amounts, rates and quantities are doubles, hence a row type of their own. Internal to the model.

#include "nfe/model/KvNFeCampos.h"

#include <QString>

#include <cstdlib>
#include <cstring>
#include <span>

class QDate;

namespace kalvo::nfe {

struct TIBSCBS;
struct TgIBSCBS;
struct TgIBSUFValores;
struct TgIBSMunValores;
struct TgCBSValores;
struct TgDif;
struct TgDevTrib;
struct TgRed;
struct TgALCZFMCBS;
struct TgTribRegular;
struct TgTribCompraGov;
struct TgEstornoCred;
struct TgTransfCred;
struct TgAjusteCompet;
struct TgCredPresOper;
struct TgIBSCBSCredPres;
struct TCredPresIBSZFM;
struct TgIBSCBSMono;
struct TgMonoPadraoIBSQtde;
struct TgMonoRetenIBSQtde;
struct TgMonoRetIBS;
struct TgpBioDiferencaIBS;
struct TgMonoPadraoIBSAliq;
struct TgMonoRetenIBSAliq;
struct TgMonoPadraoCBSQtde;
struct TgMonoRetenCBSQtde;
struct TgMonoRetCBS;
struct TgpBioDiferencaCBS;
struct TgMonoPadraoCBSAliq;
struct TgMonoRetenCBSAliq;
struct TgIS;
struct TDFeReferenciado;
struct TgCompraGov;
struct TgCompraGovReduzido;
struct TpgtoCollectionItem;
struct TgPagAntecipadoProd;
struct TgIBSCBSSemProcJud;
struct TISTot;
struct TIBSCBSTot;
struct TgIBS;
struct TgIBSUFTot;
struct TgIBSMunTot;
struct TgCBS;
struct TgMono;
struct TTotal;

namespace campos {

// One element of a tax-reform group; exactly one of decimal, texto, inteiro and codigo is set.
template <class T>
struct TCampoRTC {
    const char* tag;
    const char* id;
    TFormato formato; // Dec2, Dec4, Texto or Inteiro
    int min;
    int max;
    int ocorrencias; // 1: written even at zero or empty
    const char* descricao;
    double T::*decimal = nullptr;
    QString T::*texto = nullptr;
    TCodigo<T> codigo = {};
    int T::*inteiro = nullptr;
};

// The row of `tag`; every tag the writer asks for is in its table.
template <class T>
const TCampoRTC<T>& Campo(std::span<const TCampoRTC<T>> tabela, const char* tag)
{
    for (const TCampoRTC<T>& c : tabela)
        if (std::strcmp(c.tag, tag) == 0)
            return c;
    std::abort();
}

// Reads every row of the table into `grupo`; `ler` has the reader's Decimal, Inteiro and Texto of
// one element by tag.
template <class T, class Leitor>
void Ler(std::span<const TCampoRTC<T>> tabela, T& grupo, const Leitor& ler)
{
    for (const TCampoRTC<T>& c : tabela) {
        if (c.decimal)
            grupo.*c.decimal = ler.Decimal(c.tag);
        else if (c.inteiro)
            grupo.*c.inteiro = ler.Inteiro(c.tag);
        else if (c.texto)
            grupo.*c.texto = ler.Texto(c.tag);
        else if (c.codigo)
            c.codigo.deCodigo(grupo, ler.Texto(c.tag));
    }
}

// A competence month as the layouts write it ("yyyy-MM"), and back; a text that is no month
// throws.
QString TextoDoMes(const QDate& mes);
QDate MesDoTexto(const QString& texto);

// Item groups.
std::span<const TCampoRTC<TIBSCBS>> IBSCBS();
std::span<const TCampoRTC<TgIBSCBS>> gIBSCBS();
std::span<const TCampoRTC<TgIBSUFValores>> gIBSUF();
std::span<const TCampoRTC<TgIBSMunValores>> gIBSMun();
std::span<const TCampoRTC<TgCBSValores>> gCBS();
std::span<const TCampoRTC<TgDif>> gDif();
std::span<const TCampoRTC<TgDevTrib>> gDevTrib();
std::span<const TCampoRTC<TgRed>> gRed();
std::span<const TCampoRTC<TgALCZFMCBS>> gALCZFMCBS();
std::span<const TCampoRTC<TgTribRegular>> gTribRegular();
std::span<const TCampoRTC<TgTribCompraGov>> gTribCompraGov();
std::span<const TCampoRTC<TgEstornoCred>> gEstornoCred();
std::span<const TCampoRTC<TgTransfCred>> gTransfCred();
std::span<const TCampoRTC<TgAjusteCompet>> gAjusteCompet();
std::span<const TCampoRTC<TgCredPresOper>> gCredPresOper();
std::span<const TCampoRTC<TgIBSCBSCredPres>> gIBSCBSCredPres();
std::span<const TCampoRTC<TCredPresIBSZFM>> gCredPresIBSZFM();
std::span<const TCampoRTC<TgIS>> IS();
std::span<const TCampoRTC<TDFeReferenciado>> DFeReferenciado();

// Single-phase fuels.
std::span<const TCampoRTC<TgIBSCBSMono>> gIBSCBSMono();
std::span<const TCampoRTC<TgMonoPadraoIBSQtde>> gMonoPadraoIBSQtde();
std::span<const TCampoRTC<TgMonoRetenIBSQtde>> gMonoRetenIBSQtde();
std::span<const TCampoRTC<TgMonoRetIBS>> gMonoRetIBS();
std::span<const TCampoRTC<TgpBioDiferencaIBS>> gpBioDiferencaIBS();
std::span<const TCampoRTC<TgMonoPadraoIBSAliq>> gMonoPadraoIBSAliq();
std::span<const TCampoRTC<TgMonoRetenIBSAliq>> gMonoRetenIBSAliq();
std::span<const TCampoRTC<TgMonoPadraoCBSQtde>> gMonoPadraoCBSQtde();
std::span<const TCampoRTC<TgMonoRetenCBSQtde>> gMonoRetenCBSQtde();
std::span<const TCampoRTC<TgMonoRetCBS>> gMonoRetCBS();
std::span<const TCampoRTC<TgpBioDiferencaCBS>> gpBioDiferencaCBS();
std::span<const TCampoRTC<TgMonoPadraoCBSAliq>> gMonoPadraoCBSAliq();
std::span<const TCampoRTC<TgMonoRetenCBSAliq>> gMonoRetenCBSAliq();

// Identification and linked payments.
std::span<const TCampoRTC<TgCompraGov>> gCompraGov();
std::span<const TCampoRTC<TpgtoCollectionItem>> pgto();
// Groups of the other document models.
std::span<const TCampoRTC<TgCompraGovReduzido>> gCompraGovReduzido();
std::span<const TCampoRTC<TgPagAntecipadoProd>> gPagAntecipadoProd();
std::span<const TCampoRTC<TgIBSCBSSemProcJud>> gIBSCBSSemProcJud();

// Totals.
std::span<const TCampoRTC<TTotal>> TotalRTC(); // vNFTot
std::span<const TCampoRTC<TISTot>> ISTot();
std::span<const TCampoRTC<TIBSCBSTot>> IBSCBSTot();
std::span<const TCampoRTC<TgIBS>> gIBSTot();
std::span<const TCampoRTC<TgIBSUFTot>> gIBSUFTot();
std::span<const TCampoRTC<TgIBSMunTot>> gIBSMunTot();
std::span<const TCampoRTC<TgCBS>> gCBSTot();
std::span<const TCampoRTC<TgMono>> gMonoTot();

} // namespace campos
} // namespace kalvo::nfe
