/*
 * Implements ITelaDeVenda in memory, so code written against that interface can run in a test and
 * be checked through public members. Data goes both ways: the test sets members such as pagina,
 * campos or grade and the overrides hand them back, while calls that would show something leave a
 * count, a last value or a list entry. Nothing is reset between calls, so counts and messages add
 * up over the life of one object.
 */
#pragma once

#include "sale/uTelaDeVenda.h"

#include <QStringList>
#include <map>
#include <vector>

namespace kalvo::teste {

// The sale screen without a window: the fields are texts, the dialogs are recorded and the
// choosers answer what the test set.
struct TelaDeVendaDeTeste : ITelaDeVenda {
    struct Mensagem {
        QString tipo, titulo, texto;
    };

    TPaginaVenda pagina = TPaginaVenda::Caixa;
    std::map<TCampoEntrada, QString> campos;
    bool painelHabilitado = true;
    int focos = 0;
    // Stays -1 until MostrarNumeroDaVenda runs, so a test can tell "never shown" from sale 0.
    qint64 numeroMostrado = -1;
    int atualizacoes = 0;
    std::map<int, QString> status;
    std::vector<Mensagem> mensagens;
    QStringList laterais; // surcharge, subtotal, discount, customer
    bool paradaSemServidor = false;
    int grade = 0, serie = 0, cliente = 0;
    int vendedor = -1; // -1: the operator leaves the list
    QString nomeDoVendedor;

    TPaginaVenda PaginaAtiva() const override { return pagina; }
    QString TextoDoCampo(TCampoEntrada c) const override
    {
        // A field never set reads as empty text; operator[] would insert it and cannot be called
        // in a const method.
        const auto i = campos.find(c);
        return i == campos.end() ? QString() : i->second;
    }
    void DefinirCampo(TCampoEntrada c, const QString& t) override { campos[c] = t; }
    bool PainelHabilitado() const override { return painelHabilitado; }
    void FocarProduto() override { ++focos; }
    void MostrarNumeroDaVenda(qint64 v) override { numeroMostrado = v; }
    void AtualizarItensETotais() override { ++atualizacoes; }
    void DefinirTextoDeStatus(int p, const QString& t) override { status[p] = t; }
    void MostrarTotaisLaterais(const QString& a, const QString& s, const QString& d, const QString& c) override
    {
        laterais = {a, s, d, c};
    }
    void MostrarAviso(const QString& titulo, const QString& texto) override
    {
        mensagens.push_back({QStringLiteral("aviso"), titulo, texto});
    }
    void MostrarErro(const QString& titulo, const QString& texto) override
    {
        mensagens.push_back({QStringLiteral("erro"), titulo, texto});
    }
    bool AcaoParadaSemServidor() override { return paradaSemServidor; }
    int EscolherGrade(int) override { return grade; }
    int EscolherSerie(int, const QString&) override { return serie; }
    int EscolherCliente() override { return cliente; }
    void EscolherVendedor(int& v, QString& nome) override
    {
        // With -1 both arguments keep what the caller put in them; 0 and above overwrite both.
        if (vendedor >= 0) {
            v = vendedor;
            nome = nomeDoVendedor;
        }
    }

    // The entry as the operator typed it on the page in front.
    void Digitar(const QString& produto, const QString& qtd, const QString& preco, const QString& obs = {})
    {
        // All four fields are replaced: an omitted obs clears the note of an earlier Digitar.
        campos[TCampoEntrada::Produto] = produto;
        campos[TCampoEntrada::Quantidade] = qtd;
        campos[TCampoEntrada::Preco] = preco;
        campos[TCampoEntrada::Observacao] = obs;
    }
    QString UltimoTexto() const { return mensagens.empty() ? QString() : mensagens.back().texto; }
};

} // namespace kalvo::teste
