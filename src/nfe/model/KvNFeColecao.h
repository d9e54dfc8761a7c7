#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Building blocks of the document models: groups are plain values with public fields, lists
// own their items. Every sub-group is a member of its owner, so it exists for the owner's whole
// life and keeps its address; list items live on the heap, so a reference returned by `New`
// stays valid while other items are appended.
namespace kalvo::nfe {

// A group whose copy is a full deep copy: `Assign` is its copy assignment.
template <class T>
struct TGrupo {
    void Assign(const T& origem) { static_cast<T&>(*this) = origem; }
};

// A sub-group that its owner's copy leaves alone: a copied owner starts it fresh and an
// assigned owner keeps its own values. A move carries it along, so handing a document over
// never loses it.
template <class T>
class TNaoCopiado : public T {
public:
    TNaoCopiado() = default;
    TNaoCopiado(const TNaoCopiado&) : T() {}
    TNaoCopiado(TNaoCopiado&&) = default;
    TNaoCopiado& operator=(const TNaoCopiado&) { return *this; }
    TNaoCopiado& operator=(TNaoCopiado&&) = default;
    ~TNaoCopiado() = default;
};

// Raises the index error of every list ("fora dos limites").
[[noreturn]] void ErroIndiceDaLista(int indice, int quantidade);
// Raises the error for a null item put into a list.
[[noreturn]] void ErroItemNuloNaLista();

// Ordered list that owns its items, indexed from 0.
template <class T>
class TColecao {
public:
    TColecao() = default;
    TColecao(const TColecao& origem) { Assign(origem); }
    TColecao(TColecao&&) noexcept = default;
    TColecao& operator=(const TColecao& origem)
    {
        Assign(origem);
        return *this;
    }
    TColecao& operator=(TColecao&&) noexcept = default;
    ~TColecao() = default;

    // Appends a new item, with its defaults and its own sub-groups, and returns it.
    T& New()
    {
        itens_.push_back(std::make_unique<T>());
        return *itens_.back();
    }
    T& Add() { return New(); }

    T& Items(int indice) { return *itens_[Posicao(indice)]; }
    const T& Items(int indice) const { return *itens_[Posicao(indice)]; }

    // Puts another item in the place; the one that was there is freed.
    void SetItems(int indice, std::unique_ptr<T> item)
    {
        const std::size_t i = Posicao(indice);
        if (!item)
            ErroItemNuloNaLista();
        itens_[i] = std::move(item);
    }

    int Count() const noexcept { return static_cast<int>(itens_.size()); }
    void Clear() noexcept { itens_.clear(); }

    // This list ends with a copy of every item of the source, in order; no item is shared.
    void Assign(const TColecao& origem)
    {
        if (&origem == this)
            return;
        std::vector<std::unique_ptr<T>> copia;
        copia.reserve(origem.itens_.size());
        for (const auto& item : origem.itens_)
            copia.push_back(std::make_unique<T>(*item));
        itens_ = std::move(copia);
    }

private:
    std::size_t Posicao(int indice) const
    {
        if (indice < 0 || indice >= Count())
            ErroIndiceDaLista(indice, Count());
        return static_cast<std::size_t>(indice);
    }

    std::vector<std::unique_ptr<T>> itens_;
};

} // namespace kalvo::nfe
