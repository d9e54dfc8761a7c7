#include "app/ligacoes/Ligacoes.h"

#include "admin/uWhatsApp.h"
#include "app/uAcoesConsReceber.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/uFrmPesquisaProduto.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "data/services/uGanchosServicos.h"
#include "fiscal/uDmNFe.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uRegrasCadTransp.h"
#include "people/camera/tela/uCapturaFoto.h"
#include "people/camera/uWebcam.h"
#include "people/consulta/tela/uConsCliForNFe.h"
#include "people/consulta/tela/uConsClientes.h"
#include "people/fotos/uFotos.h"
#include "people/rotinas/uRotinasComuns.h"
#include "people/telas/uCadPessoa.h"
#include "people/uCobrancaDosAtrasados.h"
#include "sale/tela/uVendaNaTela.h"
#include "sale/uItensDaVenda.h"
#include "sale/uPrecoVenda.h"
#include "shell/theme/window/uJanelaTema.h"

#include <QWidget>
#include <optional>

namespace kalvo::ligacoes {

namespace {

// The public registry's answer for a CNPJ, through the start-up's module.
const TPessoa& PessoaDoCNPJ(const QString& cnpj)
{
    if (!DMRotinas)
        CriarDMRotinas();
    LimparPessoa(DMRotinas->Pessoa);
    DMRotinas->BuscaCNPJ(cnpj);
    return DMRotinas->Pessoa;
}

} // namespace

void LigarCadastros()
{
    // Every person post shrinks a large or foreign picture; one that cannot be read stays and the post goes on.
    LigacoesServicos().NormalizarFotoDoCampo = [](db::Campo& foto) { fotos::NormalizarFotoDoCampo(foto); };
    // The customer lookups: the data module's for the screens that need a customer; the
    // customer-or-supplier one for the sale screen and the NF-e editor.
    LigacoesServicos().ConsultaCliente = [](int& codigo, QString& razao, QString& fantasia) {
        TfrmConsCliente::Consultar(JanelaPrincipal(), codigo, razao, fantasia);
    };
    LigacoesVendaNaTela().EscolherCliente = [](QWidget* tela) { return int(TfrmConsCliForNFe::Consultar(tela)); };
    LigacoesVendaNaTela().ContasAReceber = [](QWidget* tela) { AbrirContasAReceberDoCaixa(tela, AcoesDoConsReceber()); };
    // The receivables' overdue notice queues through the messaging program.
    TLigacoesCobrancaWhatsApp& cobrancaZap = LigacoesCobrancaWhatsApp();
    cobrancaZap.FoneValido = &TWhatsApp::FoneValido;
    cobrancaZap.Enviar = [](const QString& fone, const QString& mensagem, const QString& origem, const QString& cliente,
                            const QString& empresa) {
        switch (TWhatsApp::Enviar(fone, mensagem, QString(), origem, cliente, empresa)) {
        case TWhatsResultado::wrEnfileirada:
            return TEnvioCobranca::ecEnfileirada;
        case TWhatsResultado::wrEnfileiradaSemServidor:
            return TEnvioCobranca::ecEnfileiradaSemServidor;
        case TWhatsResultado::wrNumeroInvalido:
            return TEnvioCobranca::ecNumeroInvalido;
        case TWhatsResultado::wrErro:
            break;
        }
        return TEnvioCobranca::ecErro;
    };
    cobrancaZap.DescreverResultado = [](TEnvioCobranca r) {
        switch (r) {
        case TEnvioCobranca::ecEnfileirada:
            return TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileirada);
        case TEnvioCobranca::ecEnfileiradaSemServidor:
            return TWhatsApp::DescreverResultado(TWhatsResultado::wrEnfileiradaSemServidor);
        case TEnvioCobranca::ecNumeroInvalido:
            return TWhatsApp::DescreverResultado(TWhatsResultado::wrNumeroInvalido);
        case TEnvioCobranca::ecErro:
            break;
        }
        return TWhatsApp::DescreverResultado(TWhatsResultado::wrErro);
    };
    LigacoesCadastroNFe().ConsultarCliente = [](QWidget* pai) -> std::optional<qint64> {
        const qint64 codigo = TfrmConsCliForNFe::Consultar(pai);
        if (codigo <= 0)
            return std::nullopt;
        return codigo;
    };
    // The carrier registry's CNPJ search asks the public registry through the start-up's module.
    LigacoesCadTransp().BuscaCNPJ = [](const QString& cnpj) {
        const TPessoa& p = PessoaDoCNPJ(cnpj);
        return TRespostaCNPJ{p.razao, p.logradouro, p.numero, p.bairro, p.municipio, p.uf, p.cep};
    };

    // The NF-e editor's F5: the catalogue's product search of the note's company.
    LigacoesEditorNFe().PesquisarProduto = [](int empresa) -> std::optional<TProdutoEscolhidoNFe> {
        Currency preco;
        const qint64 codigo = PesquisarProdutoDaEmpresa(empresa, &preco, JanelaPrincipal());
        if (codigo <= 0)
            return std::nullopt;
        return TProdutoEscolhidoNFe{codigo, preco};
    };

    // The product registry: the sale screen's item grid and "Cadastrar produto" (after its own
    // checks), the NF-e editor's F7 and its item double click.
    LigacoesCadastroProdutoVenda().Editar = [](qint64 produto) { TFrmCadProduto::EditarProduto(produto, JanelaPrincipal()); };
    LigacoesCadastroProdutoVenda().Novo = [] { TFrmCadProduto::NovoProdutoPelaVenda(JanelaPrincipal()); };
    LigacoesCadastroNFe().CadastrarProduto = [](QWidget* pai) { TFrmCadProduto::NovoProduto(pai); };
    LigacoesCadastroNFe().EditarProduto = [](QWidget* pai, qint64 produto) { TFrmCadProduto::EditarProduto(produto, pai); };
    // F9 of the editor and the product registry's new supplier: the person registry, modally, on
    // the shared people dataset's new row (the supplier's row is already prepared by its caller).
    LigacoesCadastroNFe().CadastrarPessoa = [](QWidget* pai) {
        TfrmCadPessoa::NovaPessoa(pai);
        if (Dados->Conjuntos().qryFornecedor.ativo())
            Dados->Conjuntos().qryFornecedor.atualizar();
    };
    LigacoesCadastroProduto().CadastrarPessoa = [](QWidget* pai) { TfrmCadPessoa::NovaPessoa(pai); };
    // What the person registry reaches: the price caches of the sale, SEFAZ's taxpayer registry.
    LigacoesCadPessoa().LimparCacheDeTabelaDePreco = [] { LimparCacheDeTabelaDePreco(); };
    LigacoesCadPessoa().ConsultaIE = [](const QString& documento, const QString& uf) {
        return dmNFe ? dmNFe->ConsultaIE(documento, uf) : QString();
    };
    // Its CNPJ lookup through the start-up's module.
    LigacoesCadPessoa().BuscaCNPJ = [](const QString& cnpj) {
        const TPessoa& p = PessoaDoCNPJ(cnpj);
        return TDadosDoCNPJ{p.razao, p.fantasia, p.logradouro, p.numero, p.bairro, p.municipio, p.uf, p.cep, p.email};
    };
    // Its photo from the camera, where this computer has one.
    LigacoesCadPessoa().CameraDisponivel = &TWebcam::Disponivel;
    LigacoesCadPessoa().TirarFotoDaCamera = &TirarFotoDaCamera;
}

} // namespace kalvo::ligacoes
