#pragma once

#include "shell/theme/base/uPainelBS.h"

#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace kalvo {

struct TLegendaDoCliente;

// One customer of the search.
struct TPessoaDaBusca {
    qint64 Codigo = 0;
    QString Razao, Cnpj, Municipio;
};

// Customers (CLI "S", CCF not "S") whose name or document matches the patterns, by name; over
// the central data module's write transaction.
std::vector<TPessoaDaBusca> BuscarClientesDaVenda(const QString& razao, const QString& cnpj);

// The customer card of the payment page: the name, the search list under it while typing, the
// note when nobody matches and the caption with the customer's credit. The form decides what
// taking a customer does; the card only searches, sizes itself and says where the focus went.
class TCartaoClienteDaVenda : public TPainelBS {
    Q_OBJECT
public:
    explicit TCartaoClienteDaVenda(QWidget* pai);

    // Bound by the form.
    std::function<void()> AoSair;          // the focus left the card for another control of the form
    std::function<void()> AoEnterSemLista; // Enter on the name with no list to confirm
    bool PesquisaPorParte = false;

    // Opens (F2) or collapses the card; opening the first time loads the whole search.
    void MostrarCartaoCliente(bool visivel);
    // Heights of the card and the list by the customers found.
    void AjustarCartaoCliente();
    // Enter on the name: the listed customer's name goes to the field and the list hides.
    bool ConfirmarClienteDaLista();
    // The customer under the cursor; null when the search is empty.
    const TPessoaDaBusca* Atual() const;
    // A search typed since the card opened holds rows: leaving takes its customer.
    bool BuscaComLinhas() const;
    void EsconderLista();
    // The sale's name, shown without searching.
    void DefinirNome(const QString& nome);
    QString NomeDigitado() const;
    void MostrarLegenda(const TLegendaDoCliente& legenda);

    QLineEdit* Nome() const { return FNome; }
    QTableWidget* Lista() const { return FLista; }
    QLabel* SemCliente() const { return FSemCliente; }
    QLabel* Legenda() const { return FLegenda; }
    int Encontrados() const { return int(FPessoas.size()); }

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Pesquisar(const QString& texto);
    void Carregar(const QString& razao, const QString& cnpj);
    void MoverAtual(int passo);
    void CopiarAtual();
    void Posicionar();

    QLabel* FLegenda = nullptr;
    QLineEdit* FNome = nullptr;
    QTableWidget* FLista = nullptr;
    QLabel* FSemCliente = nullptr;
    std::vector<TPessoaDaBusca> FPessoas;
    bool FCarregada = false;
    bool FBuscou = false;
    bool FComCredito = false;
};

// Lets only digits and the editing keys (backspace, tab, Enter, Esc) into the edit.
void SoDigitosNoCampo(QLineEdit* campo);

} // namespace kalvo
