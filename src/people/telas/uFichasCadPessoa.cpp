// The person registry's detail pages at work: the contact history, the special sizes and the
// photo.

#include "people/telas/uCadPessoa.h"
#include "people/telas/uCadPessoaInterno.h"

#include "people/fotos/uFotos.h"
#include "people/uDetalhesCadPessoa.h"
#include "shell/theme/fields/uTemaDB.h"
#include "shell/theme/grid/uGradeBS.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace kalvo {

// A contact or a size goes in only once the person is saved: checked, saved, then the row added.
void TfrmCadPessoa::IncluirNaFicha(const QString& oQue, std::function<void()> incluir)
{
    // Nothing runs while these steps are bound; IncluirNoDetalhe receives them together at the
    // end. The lambdas hold `this`, so the form has to outlive them.
    TInclusaoNoDetalhe passos;
    TDialogosDaGravacao dialogos;
    dialogos.confirmar = [this](const QString& t, const QString& x) {
        return caixas.confirmar(t, x, QStringLiteral("Não"), QStringLiteral("Sim"), false);
    };
    dialogos.aviso = [this](const QString& t, const QString& x) { caixas.aviso(t, x, {}, {}); };
    // Consolidar goes before the check, which then judges the data as Consolidar leaves it. The
    // city counts as chosen from index 0 up, so a negative ItemIndex reaches the check as "no
    // city".
    passos.conferir = [this, dialogos] {
        Consolidar();
        return ConferirGravacaoDaPessoa(d->dados, d->pessoas(), cbCidade->ItemIndex() >= 0, dialogos);
    };
    // After the save the person is put straight back into editing, so the operator carries on in
    // the same record while the detail row is added.
    passos.gravarPessoa = [this] {
        GravarPessoaConferida(d->dados, d->pessoas(), LigacoesCadPessoa().LimparCacheDeTabelaDePreco);
        d->pessoas().editar();
    };
    passos.mostrar = [this](const TFalhaDaGravacao& a, const QString& motivo) {
        caixas.aviso(a.titulo, a.texto, {motivo}, {});
        Focar(a.foco);
    };
    passos.incluir = std::move(incluir);
    IncluirNoDetalhe(d->pessoas(), oQue, passos);
}

void TfrmCadPessoa::btnNovoContatoClick()
{
    // The detail is opened before a row is appended to it, because it can still be closed at this
    // point; the other handlers test ativo() for the same reason.
    IncluirNaFicha(QStringLiteral("um contato"), [this] {
        AbrirDetalhe(d->contatos, gridContatos);
        d->contatos.acrescentar();
        Focar(QStringLiteral("edtDataRetorno"));
    });
}

// Does nothing, and says nothing, when the history is closed or no contact is being edited.
void TfrmCadPessoa::btnGravarContatoClick()
{
    Consolidar();
    if (d->contatos.ativo() && d->contatos.editando())
        d->contatos.gravar();
}

void TfrmCadPessoa::btnCancelarContatoClick()
{
    if (d->contatos.ativo() && d->contatos.editando())
        d->contatos.cancelar();
}

void TfrmCadPessoa::btnExcluirContatoClick()
{
    // A contact still being edited is not deleted here; it has to be saved or cancelled first.
    auto& c = d->contatos;
    if (!c.ativo() || c.vazio() || c.editando())
        return;
    if (!caixas.confirmar(QStringLiteral("Excluir contato"), QStringLiteral("Excluir este contato do histórico?"),
                          QStringLiteral("Cancelar"), QStringLiteral("Excluir"), true))
        return;
    c.excluir();
    d->dados.ComitarConexao();
}

void TfrmCadPessoa::btnIncluirTamanhoClick()
{
    IncluirNaFicha(QStringLiteral("um tamanho"), [this] {
        AbrirDetalhe(d->tamanhos, gridTamanho);
        d->tamanhos.acrescentar();
        Focar(QStringLiteral("cbTamanho"));
    });
}

void TfrmCadPessoa::btnAlterarTamanhoClick()
{
    if (d->tamanhos.ativo() && !d->tamanhos.vazio() && !d->tamanhos.editando())
        d->tamanhos.editar();
}

void TfrmCadPessoa::btnGravarTamanhoClick()
{
    // The check runs before gravar(), so a refused size stays in editing with its values and the
    // operator can correct it. A TFalhaDaGravacao that tests true means there is a failure to
    // show.
    auto& t = d->tamanhos;
    Consolidar();
    if (!t.ativo() || !t.editando())
        return;
    if (const TFalhaDaGravacao f = ConferirTamanhoEspecial(t)) {
        MostrarFalha(f);
        return;
    }
    t.gravar();
}

void TfrmCadPessoa::btnExcluirTamanhoClick()
{
    // Two gates in this order: the confirmation, then the authorization, which is asked only after
    // a yes. A no at either one leaves the size in place.
    auto& t = d->tamanhos;
    if (!t.ativo() || t.vazio() || t.editando())
        return;
    if (!caixas.confirmar(QStringLiteral("Excluir tamanho"), QStringLiteral("Esta exclusão não tem volta."),
                          QStringLiteral("Cancelar"), QStringLiteral("Excluir"), true))
        return;
    if (!caixas.autorizar(QStringLiteral("Excluir um tamanho especial do cliente.")))
        return;
    t.excluir();
}

// More than a query: on a refusal it also tells the operator what to do, so callers just return
// without a message of their own.
bool TfrmCadPessoa::FotoEditavel()
{
    if (d->pessoas().editando())
        return true;
    caixas.info(QStringLiteral("Falta preencher"),
                QStringLiteral("Clique em Incluir ou em Editar antes de trocar a foto."), {}, {});
    return false;
}

void TfrmCadPessoa::MostrarFoto()
{
    const auto& p = d->pessoas();
    // The image stays null when there is no current person, when the field is empty and when its
    // bytes can't be decoded, so one test below covers all three.
    QImage foto;
    if (p.ativo() && p.linhaAtual() >= 0)
        foto.loadFromData(p.campo(QStringLiteral("FOTO")).comoBytes());
    if (foto.isNull()) {
        imgFoto->setPixmap({});
        imgFoto->setText(QStringLiteral("Sem foto"));
        return;
    }
    // The photo is fitted into the label less 4 pixels each way, keeping its proportions: in a 124
    // x 164 label the box is 120 x 160, and a 600 x 400 photo becomes 120 x 80.
    imgFoto->setPixmap(
        QPixmap::fromImage(foto.scaled(imgFoto->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmCadPessoa::FotoDoArquivo()
{
    if (!FotoEditavel())
        return;
    // An empty path means no file was chosen and ends the action silently, while an unreadable
    // file gets a warning. The field is not touched until the image has loaded.
    const QString arquivo = caixas.escolherArquivo(fotos::FiltroDeImagens());
    if (arquivo.isEmpty())
        return;
    QImage foto;
    if (!fotos::CarregarFotoDoArquivo(arquivo, foto) || foto.isNull()) {
        caixas.aviso(QStringLiteral("Não deu certo"),
                     QStringLiteral("Não foi possível ler esta imagem. O arquivo pode estar danificado ou num formato "
                                    "que o sistema não reconhece."),
                     {}, {});
        return;
    }
    if (!fotos::GravarFotoNoCampo(d->pessoas().campo(QStringLiteral("FOTO")), foto)) {
        caixas.erro(QStringLiteral("Falha"), QStringLiteral("Não foi possível gravar a foto no cadastro."));
        return;
    }
    // Reads the photo back from the field, so the screen shows what was stored and not the image
    // in memory. Nothing here saves the person.
    MostrarFoto();
}

void TfrmCadPessoa::FotoDaCamera()
{
    if (!FotoEditavel())
        return;
    const auto& l = LigacoesCadPessoa();
    // The camera is an optional binding, tested before it is called. Unbound, returning false or
    // giving a null image all end here without a message, and the current photo stays.
    QImage foto;
    if (!l.TirarFotoDaCamera || !l.TirarFotoDaCamera(foto) || foto.isNull())
        return;
    if (!fotos::GravarFotoNoCampo(d->pessoas().campo(QStringLiteral("FOTO")), foto)) {
        caixas.erro(QStringLiteral("Falha"), QStringLiteral("Não foi possível gravar a foto no cadastro."));
        return;
    }
    MostrarFoto();
}

void TfrmCadPessoa::RemoverFoto()
{
    if (!FotoEditavel())
        return;
    // Only the field is cleared; MostrarFoto then finds no image in it and falls back to "Sem
    // foto".
    d->pessoas().campo(QStringLiteral("FOTO")).limpar();
    MostrarFoto();
}

} // namespace kalvo
