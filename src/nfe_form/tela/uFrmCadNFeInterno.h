#pragma once

// What the NF-e editor form's units share inside the library: the form's state behind its
// pointer and the names its fields bind by.

#include "data/module/uDados.h"
#include "nfe/services/KvNFe.h"
#include "nfe_form/tela/uFrmCadNFe.h"
#include "nfe_form/uContingenciaEnvioNFe.h"
#include "nfe_form/uEditorNFe.h"
#include "nfe_form/uEnvioNFe.h"
#include "nfe_form/uImpressaoNFe.h"
#include "nfe_form/uLancamentoRapidoNFe.h"
#include "nfe_form/uPercentualDescontoNFe.h"
#include "nfe_form/uTeclasEditorNFe.h"
#include "platform/db/ConsultaDados.h"
#include "printing/danfe/KvNFeDANFeRL.h"
#include "shell/theme/base/uBotaoBS.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/grid/uGradeBS.h"
#include "shell/ufrmStatus.h"

#include <QString>

#include <memory>
#include <vector>

namespace kalvo {

inline const QString kAreaCadNFe = QStringLiteral("NFe");
// Controls bound by name: the header's to the note, the reference box to its row.
inline const QString kFonteNota = QStringLiteral("dsVenda");
inline const QString kFonteReferencia = QStringLiteral("dsReferencia");

struct TfrmCadNFe::Impl : db::ObservadorDados {
    TfrmCadNFe& f;
    TDados& dados;
    // Opened by the returns: saved before it is sent, so the send waits for the save.
    bool FDaDevolucao = false;
    std::unique_ptr<TEditorNFe> editor;
    // The form's own NF-e component and portrait DANFE, with the send, its contingency and the print.
    nfe::TKvNFe kv;
    TKvNFeDANFeRL danfe;
    std::unique_ptr<TImpressaoNFe> impressao;
    std::unique_ptr<TEnvioNFe> envio;
    std::unique_ptr<TContingenciaEnvioNFe> contingencia;
    std::unique_ptr<TfrmStatus> espera; // made on first use
    std::unique_ptr<TLancamentoRapidoNFe> lancamento;
    std::unique_ptr<TPercentualDescontoNFe> percentual;
    std::vector<QWidget*> FTravados;
    bool FDocumentoTravado = false;
    bool FAberto = false;
    bool FLendo = false; // lists being filled or bound: no rule fires

    Impl(TfrmCadNFe& form, TDados& d) : f(form), dados(d)
    {
        // Attached from the start, so the configuration gives it the authorised notes' PDF
        // folder; it prints straight to the printer, without preview or status window.
        danfe.MostraPreview = false;
        danfe.MostraStatus = false;
        danfe.MargemSuperior = danfe.MargemInferior = danfe.MargemEsquerda = danfe.MargemDireita = 0.7;
        kv.SetDANFE(&danfe);
    }
    ~Impl()
    {
        kv.SetDANFE(nullptr);
        contingencia.reset();
        envio.reset();
        impressao.reset();
        if (editor) {
            editor->qryVenda().deixarDeObservar(this);
            editor->qryItem().deixarDeObservar(this);
        }
    }
    void avisar(db::ConjuntoDados& c, const db::AvisoDados& a) override
    {
        using T = db::AvisoDados::Tipo;
        if (a.tipo == T::Destruido)
            return;
        if (&c == &editor->qryVenda())
            f.AplicarSituacao();
        else if (a.tipo == T::Aberto || a.tipo == T::Estado)
            f.AtualizarBotoes();
    }
    QString situacao() const
    {
        const auto& v = editor->qryVenda();
        return v.ativo() && !v.vazio() ? v.campo(QStringLiteral("SITUACAO")).comoTexto().trimmed() : QString();
    }
    int crt() const
    {
        const db::ConsultaDados& e = dados.qryEmpresa();
        const db::Campo* c = e.ativo() ? e.acharCampo(QStringLiteral("CRT")) : nullptr;
        return c ? int(c->comoInteiro()) : 0;
    }
    bool devolucao() const
    {
        const auto& v = editor->qryVenda();
        return v.ativo() && !v.vazio()
               && v.campo(QStringLiteral("FINALIDADE")).comoTexto().trimmed() == QLatin1String("3");
    }
    TEstadoTeclasNFe estadoDasTeclas() const
    {
        TEstadoTeclasNFe e;
        e.EscolhaImpressao = f.EscolhaImpressaoVisivel();
        const auto ligado = [](const TBotaoBS* b) { return b->isEnabled() && !b->isHidden(); };
        e.Gravar = ligado(f.btnGravar);
        e.Transmitir = ligado(f.btnTransmitir);
        e.Imprimir = ligado(f.btnImprimir);
        e.Importar = ligado(f.btnImportar);
        e.Produtos = ligado(f.btnProdutos);
        e.Espelho = ligado(f.btnEspelho);
        e.Pessoas = ligado(f.btnPessoas);
        e.Transportadora = ligado(f.btnTransp);
        e.Aberta = situacao() == QLatin1String("1");
        e.LancamentoHabilitado = f.Panel5->isEnabled();
        e.ListaDeBusca = f.ListaDeBuscaVisivel && f.ListaDeBuscaVisivel();
        e.ItemEmEdicao = editor->qryItem().ativo() && editor->qryItem().editando();
        return e;
    }
    // The controls that keep Enter to themselves.
    bool enterProprio(const QObject* o) const
    {
        for (const QWidget* w : {static_cast<QWidget*>(f.DBGridEh1), static_cast<QWidget*>(f.grdFatura),
                                 static_cast<QWidget*>(f.dbTransp)})
            if (o == w || (o->isWidgetType() && w->isAncestorOf(static_cast<const QWidget*>(o))))
                return true;
        return false;
    }
};

} // namespace kalvo
