#pragma once

#include <QString>

// What the sale logic needs of the sale screen, so that the record, the totals and the item
// insertion run (and are tested) without a window. The screen implements it; the seams whose
// dialogs come later answer as the screen does without them.
namespace kalvo {

// The page in front: the counter ("Caixa"), the tables ("Mesas") or delivery.
enum class TPaginaVenda { Caixa, Mesas, Delivery };

// The entry fields of each page; the counter page has no observation.
enum class TCampoEntrada { Produto, Quantidade, Preco, Total, Observacao };

class ITelaDeVenda {
public:
    virtual ~ITelaDeVenda() = default;

    virtual TPaginaVenda PaginaAtiva() const = 0;
    virtual QString TextoDoCampo(TCampoEntrada campo) const = 0;
    virtual void DefinirCampo(TCampoEntrada campo, const QString& texto) = 0;
    // The page's entry panel takes input (focus requests are ignored otherwise).
    virtual bool PainelHabilitado() const = 0;
    virtual void FocarProduto() = 0;

    // The loaded sale changed: its number (0 = none), its items and its totals.
    virtual void MostrarNumeroDaVenda(qint64 venda) = 0;
    virtual void AtualizarItensETotais() = 0;
    virtual void DefinirTextoDeStatus(int painel, const QString& texto) = 0;
    // The side labels beside the items, as texts.
    virtual void MostrarTotaisLaterais(const QString& acrescimo, const QString& subtotal, const QString& desconto,
                                       const QString& cliente) = 0;

    // The shell's dialogs.
    virtual void MostrarAviso(const QString& titulo, const QString& texto) = 0;
    virtual void MostrarErro(const QString& titulo, const QString& texto) = 0;

    // The server guard: true stops a server-bound action.
    virtual bool AcaoParadaSemServidor() { return false; }
    // The size/colour chooser of a product sold by grade: the PRODUTO_GRADE code, 0 = none.
    virtual int EscolherGrade(int produto) { return (void)produto, 0; }
    // The serial-number chooser: the PRODUTO_SERIAL code, 0 = none.
    virtual int EscolherSerie(int produto, const QString& descricao) { return (void)produto, (void)descricao, 0; }
    // The customer search: the chosen customer's code, 0 or less = none.
    virtual int EscolherCliente() = 0;
    // The seller list, preset with the current seller; leaving it keeps both.
    virtual void EscolherVendedor(int& vendedor, QString& nome) { (void)vendedor, (void)nome; }
    // The checkout scale connected again from the terminal's row (each new sale does it).
    virtual void LigarBalanca() {}

    // Resets the page's entry: product (and observation) cleared, quantity "1", price and
    // total "0,00".
    void LimparEntrada()
    {
        DefinirCampo(TCampoEntrada::Produto, {});
        if (PaginaAtiva() != TPaginaVenda::Caixa)
            DefinirCampo(TCampoEntrada::Observacao, {});
        DefinirCampo(TCampoEntrada::Quantidade, QStringLiteral("1"));
        DefinirCampo(TCampoEntrada::Preco, QStringLiteral("0,00"));
        DefinirCampo(TCampoEntrada::Total, QStringLiteral("0,00"));
    }
    void Refocar()
    {
        if (PainelHabilitado())
            FocarProduto();
    }
};

// Stands for a screen made after the sale record that talks to it: every call goes to `alvo`
// once it is set, and answers as an empty screen before.
class TTelaDeVendaRepassada : public ITelaDeVenda {
public:
    ITelaDeVenda* alvo = nullptr;

    TPaginaVenda PaginaAtiva() const override { return alvo ? alvo->PaginaAtiva() : TPaginaVenda::Caixa; }
    QString TextoDoCampo(TCampoEntrada c) const override { return alvo ? alvo->TextoDoCampo(c) : QString(); }
    void DefinirCampo(TCampoEntrada c, const QString& t) override
    {
        if (alvo)
            alvo->DefinirCampo(c, t);
    }
    bool PainelHabilitado() const override { return alvo && alvo->PainelHabilitado(); }
    void FocarProduto() override
    {
        if (alvo)
            alvo->FocarProduto();
    }
    void MostrarNumeroDaVenda(qint64 v) override
    {
        if (alvo)
            alvo->MostrarNumeroDaVenda(v);
    }
    void AtualizarItensETotais() override
    {
        if (alvo)
            alvo->AtualizarItensETotais();
    }
    void DefinirTextoDeStatus(int p, const QString& t) override
    {
        if (alvo)
            alvo->DefinirTextoDeStatus(p, t);
    }
    void MostrarTotaisLaterais(const QString& a, const QString& s, const QString& d, const QString& c) override
    {
        if (alvo)
            alvo->MostrarTotaisLaterais(a, s, d, c);
    }
    void MostrarAviso(const QString& t, const QString& x) override
    {
        if (alvo)
            alvo->MostrarAviso(t, x);
    }
    void MostrarErro(const QString& t, const QString& x) override
    {
        if (alvo)
            alvo->MostrarErro(t, x);
    }
    bool AcaoParadaSemServidor() override { return alvo && alvo->AcaoParadaSemServidor(); }
    int EscolherGrade(int produto) override { return alvo ? alvo->EscolherGrade(produto) : 0; }
    int EscolherSerie(int produto, const QString& descricao) override
    {
        return alvo ? alvo->EscolherSerie(produto, descricao) : 0;
    }
    int EscolherCliente() override { return alvo ? alvo->EscolherCliente() : 0; }
    void EscolherVendedor(int& vendedor, QString& nome) override
    {
        if (alvo)
            alvo->EscolherVendedor(vendedor, nome);
    }
    void LigarBalanca() override
    {
        if (alvo)
            alvo->LigarBalanca();
    }
};

} // namespace kalvo
