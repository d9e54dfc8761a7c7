#pragma once

#include "base/Currency.h"
#include "register/credit/uDevolucaoController.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

// The quick return at the cash register without widgets: the sale found by the receipt's key,
// a number or the customer's CPF, its returnable items copied into an open return, the
// quantities and conditions typed, and the return finalised through the returns controller.
// Main thread, on the central data module's connection.
namespace kalvo {

namespace db {
class ConsultaDados;
}

// How the typed or scanned entry is read.
enum class TTipoEntradaDevolucao { Vazia, Chave, Cpf, NaoReconhecida, Numero };
struct TEntradaDevolucao {
    TTipoEntradaDevolucao Tipo = TTipoEntradaDevolucao::Vazia;
    QString Digitos; // the key, the CPF or the number
};
// The digits of the entry; a QR text ("p=" or "chNFe=" followed by 44 digits) gives its key.
TEntradaDevolucao ClassificarEntradaDevolucao(const QString& aEntrada);

// The voucher as the report builder takes it.
struct TComprovanteDevolucao {
    QString Titulo, Subtitulo;
    QStringList Informacoes;
    QString Assinatura;
    QString Sql; // the returned rows, parameter DEV
    qint64 Devolucao = 0;
};

// A returned row as the voucher lists it.
struct TLinhaDoComprovante {
    qint64 Codigo = 0;
    QString Descricao, Retorno;
    double Qtd = 0;
    Currency Preco, Total;
};
// The voucher's rows, by its query.
std::vector<TLinhaDoComprovante> LinhasDoComprovante(const TComprovanteDevolucao& c);
// The voucher for the receipt printer, in its tag language and `colunas` wide: each row, and
// one total the rows add up to. Typed and stored texts are escaped.
QStringList TextoTermicoDoComprovante(const TComprovanteDevolucao& c, const std::vector<TLinhaDoComprovante>& linhas,
                                      int colunas);
// Prints the voucher on this terminal's receipt printer; the printer's failures go through.
void ImprimirComprovanteNaTermica(const TComprovanteDevolucao& c);

// What the quick return asks and shows; the screen binds them, tests answer them.
struct TDialogosDevolucaoRapida {
    std::function<void(const QString&titulo, const QString&texto)> Aviso, Info, Sucesso;
    // "Não" and "Sim": true for "Sim".
    std::function<bool(const QString& titulo, const QString& texto)> Confirmar;
    // The customer identification: true with the chosen customer.
    std::function<bool(const QString& cpf, int& codigo, QString& nome)> Identificar;
    // The supervisor's window: true when authorised.
    std::function<bool(const QString& motivo)> Autorizar;
    // A refusal or failure of the finalisation, shown as the application shows failures.
    std::function<void(const std::exception& erro)> Falha;
    std::function<void(const TComprovanteDevolucao& c)> Imprimir;
    std::function<void(qint64 nfe)> AbrirNFe;
};

// What a search ended in.
enum class TDesfechoBuscaDevolucao { Nada, VendaCarregada, ListaDeVendas };

class TDevolucaoRapida {
public:
    explicit TDevolucaoRapida(TDialogosDevolucaoRapida dialogos);
    ~TDevolucaoRapida();
    TDevolucaoRapida(const TDevolucaoRapida&) = delete;
    TDevolucaoRapida& operator=(const TDevolucaoRapida&) = delete;

    // The screen's showing: nothing loaded.
    void Iniciar();

    // Enter: the entry classified and its sale loaded (or the CPF's sales listed). porNFCe: a
    // short number is an NFC-e number.
    TDesfechoBuscaDevolucao Localizar(const QString& aEntrada, bool aPorNFCe);
    bool CarregarPorNFCe(qint64 aNumero);
    // The finished sales of the CPF, of any company as the number search, by the note's CPF or
    // the customer's document, newest first, at most 30; false (with a message) when none.
    bool BuscarVendasPorCpf(const QString& aCpf);
    bool CarregarVenda(qint64 aVenda);

    // F8: the customer of the return.
    void Identificar();
    // F10, with the destination's index in the screen's list and the NF-e box (enabled and
    // ticked). True when the return was finalised (the screen closes).
    bool Finalizar(int aDestino, bool aEmitirNFe);
    // The open return of this screen deleted (errors ignored).
    void DescartarDevolucaoAberta();

    Currency TotalADevolver() const;
    QString TextoDoTotal() const;
    // lblVenda's text; naoIdentificado when the customer is the default consumer.
    QString TextoDaVenda(bool& naoIdentificado) const;
    // The NF-e box's caption.
    QString TextoDaNFe() const;

    // The voucher of a finalised return.
    TComprovanteDevolucao Comprovante(const TResultadoDevolucao& aResultado, const QString& aDestino) const;

    // The quantity being typed in the current row, before it is posted: the row's total and
    // the total shown follow it (a text that is no quantity changes nothing).
    void PreverQuantidade(const QString& texto);

    db::ConsultaDados& qryItens() const;
    db::ConsultaDados& qryVendas() const;

    qint64 Venda() const { return FVenda; }
    qint64 Devolucao() const { return FDevolucao; }
    bool Finalizada() const { return FFinalizada; }
    bool TemDoc() const { return FTemDoc; }

    // After a load, a post, an identification: the screen refreshes its labels.
    std::function<void()> AoMudar;

private:
    void CopiarItensDaVenda();
    void AntesDeGravarItem();
    void ImprimirComprovante(const TResultadoDevolucao& aResultado, const QString& aDestino);
    int ClientePadrao() const;
    void Avisar();

    TDialogosDevolucaoRapida FDialogos;
    std::unique_ptr<db::ConsultaDados> FItens, FVendas;
    qint64 FVenda = 0;
    qint64 FDevolucao = 0;
    bool FFinalizada = false;
    bool FTemDoc = false;
    QString FModelo, FChave, FCpfNota;
    int FClienteAtual = 0;
    QString FNomeCliente, FInfoVenda;
};

} // namespace kalvo
