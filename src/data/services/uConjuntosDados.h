#pragma once

#include "platform/db/ConsultaDados.h"

#include <functional>
#include <span>

namespace kalvo {

// A dataset whose write of one change can be wrapped, so that a row and what must go with it
// enter in one unit of work.
class TConsultaEnvolvida : public db::ConsultaDados {
public:
    using db::ConsultaDados::ConsultaDados;
    // Runs `gravar` (the row's own statement) inside whatever it needs; `inclusao` for a new row.
    std::function<void(const std::function<void()>& gravar, bool inclusao)> envolverGravacao;

protected:
    void gravarFora(Gravacao g) override
    {
        if (!envolverGravacao || g == Gravacao::Exclusao) {
            db::ConsultaDados::gravarFora(g);
            return;
        }
        envolverGravacao([this, g] { db::ConsultaDados::gravarFora(g); }, g == Gravacao::Inclusao);
    }
};

// The shared datasets of the central data module that registry, finance and sale screens post
// through. All are on the module's read/write transaction; their rules (keys, defaults,
// commits) are attached by the module.
struct TConjuntosDados {
    explicit TConjuntosDados(db::Transacao& t) : tr(t) {}

    db::Transacao& tr;

    // finance
    db::ConsultaDados qryContas{tr};        // CONTAS like :DESCRI, with VIRTUAL_SITUACAO
    db::ConsultaDados qryCP{tr};            // CPAGAR of :DOC, :DT1..:DT2, :EMPRESA
    db::ConsultaDados qryCPPagamento{tr};   // CPPAGAMENTO of the current payable
    db::ConsultaDados qryCR{tr};            // CRECEBER of :EMPRESA
    db::ConsultaDados qryCRRecebimento{tr}; // CRRECEBIMENTO of the current receivable
    db::ConsultaDados qryFichaCliente{tr};  // PESSOA_CONTA of :PESSOA
    db::ConsultaDados qryCC{tr};            // PESSOA_CONTA of :PESSOA (account movements)
    db::ConsultaDados qryFPG{tr};           // FORMA_PAGAMENTO like :DESCRI
    TConsultaEnvolvida qryCaixa{tr};        // CAIXA of :CONTA; a transfer enters with its mirror
    db::ConsultaDados qryTransf{tr};        // an empty selection of CAIXA (transfer mirrors)
    db::ConsultaDados qryPlano{tr};         // PLANO of :ID like :DESCRI

    // products
    db::ConsultaDados qryGrupo{tr};
    db::ConsultaDados qryUnidade{tr};
    db::ConsultaDados qryFornecedor{tr};
    db::ConsultaDados qryProd{tr};          // PRODUTO of :EMPRESA with totals and names
    db::ConsultaDados qryProdutos{tr};      // PRODUTO of :CODIGO
    db::ConsultaDados qryIBS{tr};           // tax classifications of the tax reform
    db::ConsultaDados qryBuscaIcms{tr};     // TABELA_ICMS of :ORIGEM
    db::ConsultaDados qryCFOP{tr};          // CFOP, every code (descriptions of inactive ones too)
    db::ConsultaDados qryDesoneracao{tr};   // MOTIVO_DESONERACAO by code
    db::ConsultaDados qryPesqEmp{tr};       // EMPRESA: CODIGO, FANTASIA
    db::ConsultaDados qryMarca{tr};
    db::ConsultaDados qryPrincipio{tr};     // PRINCIPIO_ATIVO
    db::ConsultaDados qryCSOSN{tr};         // CSOSN by code
    db::ConsultaDados qryAcerta{tr};        // ACERTA_ESTOQUE of :CODIGO (the stock journal's rows are appended)

    // sales and fiscal records
    db::ConsultaDados qryMesas{tr};         // with VIRTUAL_SITUACAO and VIRTUAL_MESA
    db::ConsultaDados qryEntregador{tr};
    db::ConsultaDados qrySabores{tr};
    db::ConsultaDados qryItensO{tr};        // ORCAMENTO_ITEM of :ORCAMENTO
    db::ConsultaDados qryOrcamento{tr};     // with VIRTUAL_SITUACAO
    db::ConsultaDados QRYNFCE_D{tr};        // NFCE_DETALHE of :FKVENDA
    db::ConsultaDados qryNFCE_M{tr};        // NFCE_MASTER of :VENDA
    db::ConsultaDados qryVersao{tr};        // VENDAS_TERMINAIS of :NOME

    // people and registries
    db::ConsultaDados qryPessoas{tr};       // PESSOA of :ID (company)
    db::ConsultaDados qryCidade{tr};        // CIDADE, by DESCRICAO (CODIGO is the IBGE code)
    db::ConsultaDados qryVendedor{tr};      // VENDEDORES of :ID
    db::ConsultaDados qryTransp{tr};        // TRANSPORTADORA of :EMPRESA, by NOME
    db::ConsultaDados qryMotorista{tr};     // TRANSPORTADORA_MOTORISTA of :TRANSPORTADORA
    db::ConsultaDados qryVeiculos_cavalo{tr};
    db::ConsultaDados qryVeiculos_Reboque{tr}; // VEICULOS_REBOQUE like :PLACA
    db::ConsultaDados qryIdiomas{tr};
    db::ConsultaDados qryTelas{tr};
    db::ConsultaDados qryPermissoes{tr};    // PEMISSOES of :USUARIO with the screen's NOME and PAI
    db::ConsultaDados qrySped_Config{tr};   // SPED_CONFIG of :ID
    db::ConsultaDados qryXmlMaster{tr};     // XML_MASTER of :EMPRESA and :USUARIO
    db::ConsultaDados QryXmlDetail{tr};     // XML_DETAIL of :CODIGO and :EMPRESA
    db::ConsultaDados qryXMLProduto{tr};    // XMLPRODUTO of :FORNECEDOR, :PRODUTO, :EMPRESA

    // messaging queue
    db::ConsultaDados qryMensagemZap{tr};   // opens empty (CODIGO -1)
};

// One shared dataset: which member, its name, its selection and where its changes are written.
struct TLinhaConjunto {
    db::ConsultaDados& (*membro)(TConjuntosDados&);
    const char* nome;
    const char* sql;
    const char* tabela = nullptr;  // none: read only
    const char* chaves = "CODIGO"; // key columns of `tabela`, separated by spaces
};

// Every shared dataset, each once; the module sets them up from this table before their rules.
std::span<const TLinhaConjunto> LinhasDosConjuntos();

} // namespace kalvo
