#pragma once

#include <QByteArray>
#include <QDialog>
#include <QElapsedTimer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QUrl;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The HTML viewer of the reports, on Qt WebEngine: shows a page of TRelatorioHtml and answers
// what the page posts to its host ("termica80": print on the terminal's 80 mm printer without
// a dialog; "whatsapp": send the page as a PDF). When the engine cannot run, the file opens
// in the default browser. Main thread only.
namespace kalvo {

class ICatalogoImpressoras;
namespace db {
class Transacao;
}

// What the viewer needs of the modules bound at start-up; unbound entries take the default
// noted beside each.
struct TLigacoesVisualizador {
    // Why the engine cannot run (empty: it can); default: the engine's own check.
    std::function<QString()> MotivoIndisponivel;
    // The default browser; default QDesktopServices.
    std::function<bool(const QUrl&)> AbrirNoNavegador;
    // Reads the terminal's VENDAS_TERMINAIS row; without it there is no terminal printer.
    std::function<db::Transacao*()> Transacao;
    // This computer's name; default NomeDoComputador.
    std::function<QString()> Computador;
    // Default: CatalogoDoSistema.
    std::shared_ptr<ICatalogoImpressoras> Impressoras;
    // The print dialog; False when cancelled. Default: QPrintDialog.
    std::function<bool(QPrinter&)> DialogoDeImpressao;
    // TWhatsApp.PerguntarEEnviar: title, phone, company, customer, origin, attachment, message.
    std::function<bool(const QString&, const QString&, const QString&, const QString&, const QString&,
                       const QString&, const QString&)> EnviarWhatsApp;
    // The company's RAZAO.
    std::function<QString()> RazaoEmpresa;
    // Warning dialog; default MostrarAviso.
    std::function<void(const QString& titulo, const QString& texto)> Aviso;
};
TLigacoesVisualizador& LigacoesVisualizadorHtml();

// Makes the report builder open its pages in this viewer.
void InstalarVisualizadorHtml();

// Whether the engine must start with its sandbox off: it refuses to run as root with it, and
// the process dies. Nothing to do when the sandbox is already off by either of its switches.
bool SandboxDoNavegadorPrecisaSair(unsigned usuario, const QByteArray& desligarSandbox, const QByteArray& bandeiras);
// Before the first page: as root, switches the sandbox off and says so in the log. Once.
void PrepararSandboxDoNavegador();

class TfrmVisualizadorHtml : public QDialog {
    Q_OBJECT
public:
    // Modal; returns when the viewer closes.
    static void Exibir(const QString& arquivo, const QString& titulo, const QString& nomeCliente = {},
                       const QString& foneSugestao = {}, std::function<void()> aoTermica80 = {});
    static QString MotivoIndisponivel();
    static bool WebViewDisponivel() { return MotivoIndisponivel().isEmpty(); }

    TfrmVisualizadorHtml(const QString& arquivo, const QString& titulo, const QString& nomeCliente = {},
                         const QString& foneSugestao = {}, std::function<void()> aoTermica80 = {},
                         QWidget* dono = nullptr);
    ~TfrmVisualizadorHtml() override;

    // A message as the page posts it; unknown ones are ignored.
    void ReceberMensagem(const QString& mensagem);
    // The page of the 80 mm job: width in inches (80 mm when unknown) and the measured height
    // in pixels (1200 when not positive) + 0.6 inch, at least 3 inches.
    static QSizeF TamanhoDaPagina80(double larguraPol, double alturaPx);
    // "PORTPROMPT:", "FILE:", "XPSPORT:", "NUL:", "SHRFAX:" (trimmed, any case).
    static bool PortaVirtual(const QString& porta);
    // The terminal's printer when it is installed; empty otherwise or on any failure.
    QString ImpressoraDoTerminal() const;

    QWebEngineView* Navegador() const { return FNavegador; }
    QWebEnginePage* Pagina() const { return FPagina; }
    bool Falhou() const { return FFalhou; }
    const QString& Motivo() const { return FMotivo; }
    qint64 MsCriacao() const { return FMsCriacao; }
    const QString& ImpressoraUsada() const { return FImpressoraUsada; }
    bool Carregando() const { return FEspera != nullptr; }

signals:
    // The page finished loading (whatever the result).
    void Carregado(bool ok);
    // A silent print ended: 0 sent, 1 printer unavailable, other: failed (the dialog follows).
    void ImpressaoTerminada(int status);
    // The PDF for WhatsApp ended (ok: written and handed on).
    void PdfTerminado(bool ok);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Falhar(const QString& motivo);
    void TirarEspera();
    void CentralizarEspera();
    void Termica80();
    void ImprimirEmSilencio(double alturaPx);
    void ImpressaoConcluida(bool ok, int status);
    void PedirDialogo80();
    void ImprimirPeloDialogo();
    void FimDaImpressao(bool ok);
    void WhatsApp();
    void PdfConcluido(const QString& caminho, bool ok);
    void Script(const QString& js);
    ICatalogoImpressoras& Catalogo() const;

    QString FArquivo;
    QString FTituloBase;
    std::function<void()> FAoTermica80;
    QString FFoneSugestao;
    QString FNomeCliente;
    QElapsedTimer FTique;
    qint64 FMsCriacao = -1;
    bool FFalhou = false;
    QString FMotivo;
    QString FImpressoraUsada;
    bool FMedindo = false;
    bool FGerandoPdf = false;
    bool FNavegou = false;
    enum class Trabalho { Nenhum, Silencioso, Dialogo } FTrabalho = Trabalho::Nenhum;
    std::unique_ptr<QPrinter> FImpressora; // alive until the engine says the job ended
    QWidget* FEspera = nullptr;
    QWidget* FCaixaEspera = nullptr;
    QWebEngineProfile* FPerfil = nullptr;
    QWebEnginePage* FPagina = nullptr;
    QWebEngineView* FNavegador = nullptr;
};

} // namespace kalvo
