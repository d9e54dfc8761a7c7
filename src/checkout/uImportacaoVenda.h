#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Bringing a document into the sale open at the cash register: a saved sale reopened as the open
// sale, or a closed quote or pre-sale copied into it. Each is one atomic write; what the operator
// is told comes back as messages, shown after the write. Main thread, on the central module.
namespace kalvo {

class TVendaKalvo;

struct TMensagemImportacao {
    enum class Tipo { Aviso, Info, Sucesso };
    Tipo tipo;
    QString titulo, texto;
};

struct TResultadoImportacao {
    std::vector<TMensagemImportacao> mensagens;
    bool fechar = false; // the import window closes
};

class TImportacaoVenda {
public:
    explicit TImportacaoVenda(TVendaKalvo& venda);
    ~TImportacaoVenda();
    TImportacaoVenda(const TImportacaoVenda&) = delete;
    TImportacaoVenda& operator=(const TImportacaoVenda&) = delete;

    // Refusals that stop the import are raised as kalvo::Exception with the operator text.
    TResultadoImportacao ReabrirVenda(qint64 codigo);
    TResultadoImportacao CopiarOrcamento(qint64 codigo);
    TResultadoImportacao CopiarPreVenda(qint64 codigo);

    // Tests: run inside the write, after each copied item (its order from 1) and before the
    // reopened sale's update.
    std::function<void(int)> depoisDoItem;
    std::function<void()> antesDeReabrir;
    // Tests: runs in place of the pre-sale's link on the open sale.
    std::function<void()> vincularPreVenda;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kalvo
