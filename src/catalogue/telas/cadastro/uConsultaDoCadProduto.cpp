/*
 * Looks a barcode up in the Cosmos service and puts the answer into the product form. The click
 * does its checks in the main thread, a worker thread makes the request, and progress and answer
 * come back as calls queued to the main thread, where the fields, the photo and the lists are
 * updated. FEmAndamento is raised before the waiting card and lowered just before the card closes,
 * so it blocks a second lookup and tells the destructor whether a card is still up.
 */
#include "catalogue/telas/cadastro/uConsultaDoCadProduto.h"

#include "base/Excecoes.h"
#include "catalogue/cadastro/uCadastroProduto.h"
#include "catalogue/cadastro/uConsultaCodigoBarras.h"
#include "catalogue/telas/cadastro/uCadProduto.h"
#include "catalogue/telas/cadastro/uFotoDoCadProduto.h"
#include "catalogue/telas/uLoading.h"
#include "data/module/uDados.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/uDialogo.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace kalvo {

namespace {

QString S(const char* t) { return QString::fromUtf8(t); }

// The row of the open company query wins; idEmpresa serves when that query is closed, empty or has
// no CODIGO field.
qint64 EmpresaAtual(TDados& dados)
{
    const db::ConsultaDados& emp = dados.qryEmpresa();
    const db::Campo* c = emp.ativo() && !emp.vazio() ? emp.acharCampo(QStringLiteral("CODIGO")) : nullptr;
    return c ? c->comoInteiro() : qint64(dados.idEmpresa);
}

QString TokenDaEmpresa(TDados& dados, qint64 empresa)
{
    const db::Valor v = db::LerValor(dados.TransacaoLeitura(),
                                     QStringLiteral("select TOKEN_COSMOS from EMPRESA where CODIGO = :EMP"),
                                     [&](db::Consulta& q) { q.param(QStringLiteral("EMP"), empresa); });
    // A null token and one made only of spaces both come back as an empty string, so the caller
    // has one case to check.
    return v.nulo() ? QString() : v.comoTexto().trimmed();
}

} // namespace

TConsultaDoCadProduto::TConsultaDoCadProduto(TFrmCadProduto& form, TFotoDoCadProduto& foto)
    : QObject(&form), FForm(form), FFoto(foto)
{
    // Callers need not know whether the card is up: each step of the lookup calls this the same
    // way.
    aguardar = [](const QString& t, const QString& d) {
        if (CardDeAguarde())
            AtualizarAguarde(t, d);
        else
            MostrarAguarde(t, d);
    };
    fecharAguarde = [] { FecharAguarde(); };
    aviso = [](const QString& t, const QString& x) { MostrarAviso(t, x); };
    informacao = [](const QString& t, const QString& x, const QStringList& linhas) {
        TOpcoesMensagem opcoes;
        opcoes.detalhes = linhas;
        MostrarInfo(t, x, opcoes);
    };
}

TConsultaDoCadProduto::~TConsultaDoCadProduto()
{
    // The answer would reach a form that is gone: the thread only has to end, and the card goes.
    if (FThread)
        FThread->wait();
    // The queued answer will find its QPointer null and do nothing, so nobody else would close the
    // card.
    if (FEmAndamento && fecharAguarde)
        fecharAguarde();
}

void TConsultaDoCadProduto::btnConsClick()
{
    if (FEmAndamento)
        return;
    const QString gtin = FForm.edtCodBarra->text().trimmed();
    TDados& dados = FForm.Cadastro().Dados();
    const TEnderecosCosmos enderecos = LerEnderecosCosmos();
    const QString token = TokenDaEmpresa(dados, EmpresaAtual(dados));
    // An empty notice means the lookup may go on. A refusal leaves before the flag, the card and
    // the thread, so there is nothing to undo.
    const TAvisoCosmos a = ConferirConsultaCosmos(gtin, token, enderecos);
    if (!a.vazio()) {
        aviso(a.titulo, a.texto);
        return;
    }
    FEmAndamento = true;
    aguardar(S("Consultando o produto"), S("Código de barras ") + gtin);
    // The worker touches no widget or dataset: each step is queued to this thread.
    const QPointer<TConsultaDoCadProduto> alvo(this);
    // Captured by value, because this method returns while the thread is still running.
    FThread = QThread::create([alvo, gtin, token, enderecos] {
        // The calls go to qApp, which outlives the form. The pointer is tested inside the queued
        // call, in the thread that destroys the object, so it cannot vanish between test and use.
        const auto noPrincipal = [](std::function<void()> f) {
            QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
        };
        const TRespostaCosmos r = ConsultarCosmos(gtin, token, enderecos, [&](const QString& t, const QString& d) {
            noPrincipal([alvo, t, d] {
                if (alvo && alvo->FEmAndamento)
                    alvo->aguardar(t, d);
            });
        });
        // Queued after the progress steps to the same receiver, so it runs after them.
        noPrincipal([alvo, gtin, r] {
            if (alvo)
                alvo->ConcluirConsultaCosmos(gtin, r);
        });
    });
    connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
    // The flag drops when the answer arrives, perhaps before this thread object is deleted. If a
    // new lookup has started by then, FThread already points to the new thread, and the old one's
    // end must not clear it.
    connect(FThread, &QObject::destroyed, this, [this, t = FThread] {
        if (FThread == t)
            FThread = nullptr;
    });
    FThread->start();
}

void TConsultaDoCadProduto::ConcluirConsultaCosmos(const QString& gtin, const TRespostaCosmos& resposta)
{
    if (!resposta.sucesso) {
        FEmAndamento = false;
        fecharAguarde();
        aviso(S("Consulta não concluída"), resposta.erro);
        return;
    }
    // The flag and the card stay up on this path; AplicarDadosCosmos ends both.
    AplicarDadosCosmos(gtin, resposta.corpo);
}

void TConsultaDoCadProduto::AplicarDadosCosmos(const QString& gtin, const QByteArray& corpo)
{
    TDadosCosmos c;
    if (!LerRespostaCosmos(corpo, c)) {
        // Not an object: nothing changes and nothing is shown; the log keeps what came.
        LogAviso(QStringLiteral("Produtos"), S("Resposta da consulta Cosmos sem objeto"),
                 QString::fromUtf8(corpo.left(120)).simplified());
        FEmAndamento = false;
        fecharAguarde();
        return;
    }
    TCadastroProduto& cad = FForm.Cadastro();
    TDados& dados = cad.Dados();
    TAplicadoCosmos a;
    try {
        aguardar(S("Lendo os dados recebidos"), S("Código de barras ") + gtin);
        // Editing must be on before the photo step: DefinirFoto writes FOTO only while the product
        // is being edited.
        if (!cad.Editando())
            cad.Editar();
        // The qualifier is needed: inside the class the plain name finds this method, not the free
        // function.
        a = kalvo::AplicarDadosCosmos(c, FForm.qryProdutos(), dados, EmpresaAtual(dados));
        if (!c.foto.trimmed().isEmpty()) {
            aguardar(S("Baixando a foto do produto"), S("Código de barras ") + gtin);
            QString arquivo;
            // The result is not looked at, so a photo that cannot be fetched does not stop the
            // other data.
            FFoto.BaixarFotoDoProduto(c.foto, gtin, arquivo);
        }
        if (a.marcaOuGrupo) {
            TConjuntosDados& conjuntos = dados.Conjuntos();
            for (db::ConsultaDados* q : {&conjuntos.qryMarca, &conjuntos.qryGrupo}) {
                q->fechar();
                q->abrir();
            }
            FForm.CarregarListas();
        }
    } catch (const std::exception& e) {
        // This runs from the event loop, which no exception may leave through. The handler undoes
        // nothing: fields filled before the failure keep what they got.
        FEmAndamento = false;
        fecharAguarde();
        LogErro(QStringLiteral("Produtos"), S("Falha ao aplicar a consulta Cosmos"), MensagemDaExcecao(e));
        aviso(S("Consulta não concluída"), MensagemDaExcecao(e));
        return;
    }
    // The card goes before the box opens; an answer with no lines to list ends without a box.
    FEmAndamento = false;
    fecharAguarde();
    if (!a.linhas.isEmpty())
        informacao(S("Dados encontrados"),
                   S("A consulta trouxe estes dados do produto. Os campos preenchíveis já foram atualizados; confira "
                     "os itens abaixo."),
                   a.linhas);
}

} // namespace kalvo
