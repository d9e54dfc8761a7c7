#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace kalvo {

namespace db {
class Campo;
}

// What the data module's services ask of optional modules, bound in LigarModulos at start-up.
// An unset member means the module is absent; the free functions below say what that does.
struct TLigacoesServicos {
    // Boletos (the billing module). Write-offs answer True when the caller may go on.
    std::function<bool(qint64 venda, QString& motivo)> BaixarBoletosDaVenda;
    std::function<bool(qint64 nfe, const QString& documento, QString& motivo, int& baixados)> BaixarBoletosDaNFe;
    std::function<bool(qint64 os, QString& motivo, QString& parcelasEmRemessa)> BaixarBoletosDaOS;
    std::function<bool()> RegistroOnlineAtivo;
    std::function<bool(qint64 titulo, const QString& modulo, const QString& documento, QString& motivo)> BaixarBoletoDoTitulo;
    std::function<int(const QList<qint64>& titulos, QString& motivo)> RegistrarBoletosNovos;
    // The NF-e's invoice: one parcel's boleto written off before the parcel goes, the
    // online-registered boletos of the note's receivables, the documents of the note's titles
    // sent in a remittance file ("001/01, 001/02"), and one parcel's boleto issued (its PDF)
    // and printed (from the stored PDF or by the component).
    std::function<bool(qint64 nfe, const QString& documento, qint64 parcela, QString& motivo, int& baixados)>
        BaixarBoletoDaParcelaNFe;
    std::function<bool(qint64 nfe, const QString& documento, QString& motivo, int& baixados)> BaixarBoletosOnlineDaNFe;
    std::function<QString(qint64 nfe)> ParcelasDaNFeEmRemessa;
    std::function<bool(qint64 nfe, qint64 parcela, bool registroOnline, QString& pdf, QString& motivo)>
        EmitirBoletoDaParcelaNFe;
    std::function<bool(qint64 nfe, qint64 parcela, const QString& pdf, QString& motivo)> ImprimirBoletoDaParcelaNFe;
    // The audit trail's record of a financial reversal (sale, operator, payment-form text).
    std::function<void(qint64 venda, int operador, const QString& formaPagamento)> RegistrarEstornoFinanceiro;
    // The person registry's picture check before a person is posted (shrinks large pictures).
    std::function<void(db::Campo& foto)> NormalizarFotoDoCampo;
    // The customer lookup window (the data module links no screen): the code, name and trade name chosen.
    std::function<void(int& codigo, QString& razao, QString& fantasia)> ConsultaCliente;
    // Local mode's test of a path on the network.
    std::function<bool(const QString& caminho)> PastaNaRede;
};
TLigacoesServicos& LigacoesServicos();

inline constexpr const char* kBoletoNaoCarregado = "O módulo de boleto não está carregado.";

// The seams as callers use them: without the billing module the write-offs let the caller go
// on (nothing to write off), online registration is off, and the last two refuse with
// kBoletoNaoCarregado.
bool BaixarBoletosDaVenda(qint64 venda, QString& motivo);
bool BaixarBoletosDaNFe(qint64 nfe, const QString& documento, QString& motivo, int& baixados);
bool BaixarBoletosDaOS(qint64 os, QString& motivo, QString& parcelasEmRemessa);
bool RegistroOnlineAtivo();
bool BaixarBoletoDoTitulo(qint64 titulo, const QString& modulo, const QString& documento, QString& motivo);
int RegistrarBoletosNovos(const QList<qint64>& titulos, QString& motivo);
// Without the billing module there is nothing to write off and nothing in a remittance; issuing
// and printing refuse with kBoletoNaoCarregado.
bool BaixarBoletoDaParcelaNFe(qint64 nfe, const QString& documento, qint64 parcela, QString& motivo, int& baixados);
bool BaixarBoletosOnlineDaNFe(qint64 nfe, const QString& documento, QString& motivo, int& baixados);
QString ParcelasDaNFeEmRemessa(qint64 nfe);
bool EmitirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, bool registroOnline, QString& pdf, QString& motivo);
bool ImprimirBoletoDaParcelaNFe(qint64 nfe, qint64 parcela, const QString& pdf, QString& motivo);

// Nothing is recorded without the audit trail.
void RegistrarEstornoFinanceiro(qint64 venda, int operador, const QString& formaPagamento);
// The picture stays as it is without the person registry.
void NormalizarFotoDoCampo(db::Campo& foto);
// Without local mode: a UNC path ("//" or "\\") or a folder on a network file system.
bool PastaNaRede(const QString& caminho);

} // namespace kalvo
