#pragma once

// The least of the NF-e component the printers reach: its notes, line-break text, file
// settings (a real TArquivosConf) and the two-way link to its printer.

#include "dfe/config/KvDFeArquivosConf.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "printing/danfe/KvDFeDANFeReport.h"

#include <memory>
#include <utility>
#include <vector>

class NFeDeTeste : public kalvo::IKvNFeLigacao {
public:
    ~NFeDeTeste() override
    {
        if (FDANFE)
            FDANFE->Notification(this);
    }

    QString QuebraDeLinha() const override { return Quebra; }
    kalvo::TKvDFeDANFeReport* DANFE() const override { return FDANFE; }
    void SetDANFE(kalvo::TKvDFeDANFeReport* valor) override
    {
        if (valor == FDANFE)
            return;
        kalvo::TKvDFeDANFeReport* antigo = std::exchange(FDANFE, valor);
        if (antigo)
            antigo->SetKvNFe(nullptr);
        if (valor)
            valor->SetKvNFe(this);
    }
    int QuantidadeNotas() const override { return int(Notas.size()); }
    const kalvo::nfe::TNFe& NotaFiscal(int indice) const override { return *Notas.at(std::size_t(indice)); }
    bool EmissaoPathNFe() const override { return PorEmissao; }
    bool AdicionarLiteral() const override { return Configuracoes.Arquivos().AdicionarLiteral; }
    QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ, const QString& IE,
                    const QDateTime& Data, const QString& ModeloDescr) override
    {
        return Configuracoes.Arquivos().GetPath(APath, ALiteral, CNPJ, IE, Data, ModeloDescr);
    }
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFe"); }

    kalvo::nfe::TNFe& NovaNota()
    {
        Notas.push_back(std::make_unique<kalvo::nfe::TNFe>());
        return *Notas.back();
    }

    QString Quebra = QStringLiteral("|");
    bool PorEmissao = false;
    kalvo::TConfiguracoes Configuracoes;
    std::vector<std::unique_ptr<kalvo::nfe::TNFe>> Notas;

private:
    kalvo::TKvDFeDANFeReport* FDANFE = nullptr;
};
