// The start-up's bindings of the person registry: each screen's way in opens the real window on
// the shared people dataset, a new row or the person asked for.
#include "PessoasDeTeste.h"

#include "app/uLigarModulos.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "checkout/tela/uDesfechoDaVenda.h"
#include "data/services/uConjuntosDados.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "people/telas/uCadPessoa.h"
#include "sale/uClienteDoDelivery.h"

#include <QTimer>
#include <functional>

using namespace kalvo;
using namespace kalvo::teste;

namespace {

class LigacoesCadPessoaNaPartida : public PessoasNoBanco {
protected:
    struct Aberta {
        bool aberta = false;
        bool inserindo = false;
        qint64 codigo = 0;
    };
    // Runs the seam; the registry that comes up is read and left with "Sair".
    Aberta abrir(const std::function<void()>& seam)
    {
        Aberta a;
        QTimer::singleShot(0, [&a] {
            auto* f = qobject_cast<TfrmCadPessoa*>(QApplication::activeModalWidget());
            if (!f)
                return;
            a.aberta = true;
            a.inserindo = f->qryPessoas().estado() == db::EstadoDados::Inserindo;
            a.codigo = f->qryPessoas().campo(QStringLiteral("CODIGO")).comoInteiro();
            f->cxSairClick();
        });
        seam();
        return a;
    }
};

TEST_F(LigacoesCadPessoaNaPartida, CadaEntradaAbreOCadastro)
{
    LigarModulos();
    exec(QStringLiteral("update PESSOA set EMPRESA = 1 where CODIGO = 41"));
    struct Caso {
        const char* entrada;
        std::function<void()> seam;
        bool nova;
    };
    const Caso casos[] = {
        {"Ctrl+C do delivery", [] { LigacoesClienteDoDelivery().CadastroDePessoa(); }, true},
        {"F9 da NF-e", [] { LigacoesCadastroNFe().CadastrarPessoa(nullptr); }, true},
        {"fornecedor do produto",
         [] {
             TfrmCadPessoa::PessoasAbertas().acrescentar();
             LigacoesCadastroProduto().CadastrarPessoa(nullptr);
         },
         true},
        {"cliente do pagamento", [] { LigacoesDesfecho().AbrirCadastroCliente(41); }, false},
    };
    const qint64 antes = linhas(QStringLiteral("PESSOA"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        const Aberta a = abrir(c.seam);
        EXPECT_TRUE(a.aberta);
        EXPECT_EQ(a.inserindo, c.nova);
        if (!c.nova)
            EXPECT_EQ(a.codigo, 41);
        EXPECT_FALSE(Dados->Conjuntos().qryPessoas.editando());
    }
    // Leaving posts nothing.
    EXPECT_EQ(linhas(QStringLiteral("PESSOA")), antes);
}

} // namespace
