/*
 * Stands in for the NF-e component when printouts are tested: a test fills public members and the
 * printer reads them back through the IKvNFeLigacao interface. The object owns its notes, event
 * batch and voiding, but only points to the printer. Linking works from either side through
 * SetDANFE, and the destructor tells a printer still linked that this object is going.
 */
#pragma once

// The least of the NF-e component the printers reach: its notes, line-break text, file
// settings (a real TArquivosConf), the two-way link to its printer, the consumer addresses it
// builds, and the event batch and voiding the printouts read (absent until a test sets them).

#include "dfe/config/KvDFeArquivosConf.h"
#include "dfe/config/KvDFeConfiguracoes.h"
#include "nfe/model/KvInutDFe.h"
#include "nfe/model/KvNFeEventoXmlWriter.h"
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
    // FDANFE takes its new value before either printer is called. If valor->SetKvNFe calls back
    // here with the same printer, the check at the top ends the exchange instead of looping.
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
    // The cast turns a negative index into a huge one, so at() throws for it just as for an index
    // past the end.
    const kalvo::nfe::TNFe& NotaFiscal(int indice) const override { return *Notas.at(std::size_t(indice)); }
    bool EmissaoPathNFe() const override { return PorEmissao; }
    bool AdicionarLiteral() const override { return Configuracoes.Arquivos().AdicionarLiteral; }
    QString GetPath(const QString& APath, const QString& ALiteral, const QString& CNPJ, const QString& IE,
                    const QDateTime& Data, const QString& ModeloDescr) override
    {
        return Configuracoes.Arquivos().GetPath(APath, ALiteral, CNPJ, IE, Data, ModeloDescr);
    }
    QString GetNomeModeloDFe() const override { return QStringLiteral("NFe"); }
    QString GetURLConsultaNFCe(int CUF, kalvo::TKvTipoAmbiente TipoAmbiente, kalvo::nfe::TVersaoDF) override
    {
        // Each arg fills the lowest marker left, so state 35 in production gives an address ending
        // in /35/1. The version is ignored.
        return URLConsulta.arg(CUF).arg(TipoAmbiente == kalvo::TKvTipoAmbiente::taProducao ? 1 : 2);
    }
    // Drops the NFe prefix of the ID, leaving the bare key.
    QString GetURLQRCode(const kalvo::nfe::TNFe& nota) override { return URLQRCode + nota.infNFe.ID.mid(3); }
    const kalvo::nfe::TEventoNFe* EventoNFe() const override { return Eventos.get(); }
    const kalvo::nfe::TinutDFe* InutNFe() const override { return Inutilizacao.get(); }

    // Starts an empty batch and destroys the previous one, so references from an earlier call no
    // longer hold.
    kalvo::nfe::TEventoNFe& NovosEventos()
    {
        Eventos = std::make_unique<kalvo::nfe::TEventoNFe>();
        return *Eventos;
    }
    kalvo::nfe::TinutDFe& NovaInutilizacao()
    {
        Inutilizacao = std::make_unique<kalvo::nfe::TinutDFe>(QString(), QStringLiteral("nNFIni"),
                                                              QStringLiteral("nNFFin"), QStringLiteral("NFe"));
        return *Inutilizacao;
    }

    // Each note is allocated on its own, so a returned reference stays good while the vector
    // grows.
    kalvo::nfe::TNFe& NovaNota()
    {
        Notas.push_back(std::make_unique<kalvo::nfe::TNFe>());
        return *Notas.back();
    }

    QString Quebra = QStringLiteral("|");
    bool PorEmissao = false;
    kalvo::TConfiguracoes Configuracoes;
    std::vector<std::unique_ptr<kalvo::nfe::TNFe>> Notas;
    // %1 the state's code, %2 the environment (1 production, 2 homologation).
    QString URLConsulta = QStringLiteral("http://consulta.sefaz.teste/nfce/%1/%2");
    // followed by the note's key
    QString URLQRCode = QStringLiteral("http://qrcode.sefaz.teste/nfce/qrcode?p=");
    std::unique_ptr<kalvo::nfe::TEventoNFe> Eventos;
    std::unique_ptr<kalvo::nfe::TinutDFe> Inutilizacao;

private:
    // Not owned: null while no printer is linked, and never deleted here.
    kalvo::TKvDFeDANFeReport* FDANFE = nullptr;
};
