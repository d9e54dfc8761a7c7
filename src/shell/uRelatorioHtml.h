#pragma once

#include "base/Currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace kalvo {

namespace db {
class ConjuntoDados;
class Transacao;
} // namespace db

// HTML reports: one self-contained page (styles, script and logo inside) written to
// Relatorio/html of the program folder and shown in the program's HTML viewer, from which
// the operator prints on A4 or on an 80 mm roll, or sends it over WhatsApp. Main thread only.

enum TAlinRel { raEsquerda, raDireita, raCentro };

struct TColRel {
    QString Titulo;
    QString Campo;
    TAlinRel Alin = raEsquerda;
    QString Formato; // lower case: "moeda", "qtd", "inteiro", "data", "perc" or free text
    bool Totalizar = false;
    // Exact sums, so that long money columns do not drift by cents.
    Currency Total;
    Currency SubTotal;
};

struct TSecaoRel {
    QString Titulo;
    QList<TColRel> Cols;
    QByteArray Linhas; // rows already written as HTML, in UTF-8 (half the size of a QString)
    bool ComGrupo = false;
};

struct TResumoRel {
    QString Rotulo;
    double Valor = 0;
    bool Destaque = false;
};

// What the builder needs of the modules bound at start-up (central data module, wait pop-up,
// viewer). Unbound hooks leave the part out: no company, no user, no pop-up; without a
// transaction ExecutarSQL refuses; without a viewer the page opens in the default browser.
struct TLigacoesRelatorioHtml {
    // Company name and CNPJ; nullopt when the company dataset is not open.
    std::function<std::optional<std::pair<QString, QString>>()> Empresa;
    // The company's logo blob; nullopt when the dataset is closed, lacks the field or it is
    // null. May throw when the blob cannot be read.
    std::function<std::optional<QByteArray>()> Logo;
    // The logged user's name.
    std::function<QString()> Usuario;
    // The central connection's transaction that reports read through.
    std::function<db::Transacao*()> Transacao;
    // The wait pop-up; the shell's own TfrmStatus when unbound and there is a screen.
    std::function<void(const QString& texto)> MostrarEspera;
    std::function<void()> FecharEspera;
    // The viewer (modal): file, title, optional 80 mm procedure.
    std::function<void(const QString& arquivo, const QString& titulo, std::function<void()> aoTermica80)> Exibir;
    // Current time (file names and "Emitido em"); the local clock when unbound.
    std::function<QDateTime()> Agora;
};
TLigacoesRelatorioHtml& LigacoesRelatorioHtml();

class TfrmStatus;

class TRelatorioHtml {
public:
    TRelatorioHtml(const QString& titulo, const QString& subtitulo = {});
    // Closes the wait pop-up when it is still open.
    ~TRelatorioHtml();
    TRelatorioHtml(const TRelatorioHtml&) = delete;
    TRelatorioHtml& operator=(const TRelatorioHtml&) = delete;

    void AddColuna(const QString& titulo, const QString& campo, TAlinRel alin = raEsquerda,
                   const QString& formato = {}, bool totalizar = false);
    void AddInfo(const QString& texto);
    void AddResumo(const QString& rotulo, double valor, bool destaque = false);
    void AddResumo(const QString& rotulo, Currency valor, bool destaque = false);
    void DefinirGrupo(const QString& campo);
    void AddGrupoColuna(const QString& titulo, const QString& campo, TAlinRel alin = raEsquerda,
                        const QString& formato = {});
    void NovaSecao(const QString& titulo);

    // Writes every row of the dataset into the current section (the cursor is not moved).
    void CarregarDataset(const db::ConjuntoDados& dados);
    // Runs the select on the central connection. The values go to the parameters in the order
    // they first appear in the text (a name used twice is one parameter; each "?" is one),
    // bound by the data layer, never written into the text.
    void ExecutarSQL(const QString& sql, const QVariantList& parametros = {});

    // Writes the file and opens it in the viewer.
    void Abrir(std::function<void()> aoTermica80 = {});
    // Writes the file only; gives its path. Throws kalvo::Exception when it cannot be written.
    QString GerarArquivo();
    // The page as it would be written (without the byte-order mark).
    QString MontarPagina();
    // The page in pieces of UTF-8, in order.
    void EscreverPagina(const std::function<void(QByteArrayView)>& saida);

    int QtdLinhas() const { return FQtdLinhas; }
    int QtdGrupos() const { return FQtdGrupos; }
    const QString& Titulo() const { return FTitulo; }

    bool ComLogo = false;
    QString ContatoEmpresa;
    QString RotuloAssinatura;

    // Pieces shared with tests and the viewer.
    static QString Escapar(const QString& texto);
    static QString EscaparAtributo(const QString& texto);
    // Title reduced to 0-9, A-Z, a-z (each run of others one "_", none at the start) +
    // "yyyymmdd_hhnnss.html".
    static QString NomeDoArquivo(const QString& titulo, const QDateTime& quando);
    // "data:<type>;base64,..." of a logo; empty (with an AVISO line) when refused.
    static QString EnderecoDoLogo(const QByteArray& bytes);

    class Fonte; // rows of a dataset or of a query

private:
    void Carregar(const Fonte& fonte);
    void MostrarEspera();
    void FecharEspera();
    QDateTime Agora() const;

    QString FTitulo;
    QString FSubtitulo;
    QByteArray FLinhas; // UTF-8: the rows are most of a large report
    QStringList FInfos;
    int FQtdLinhas = 0;
    int FQtdGrupos = 0;
    QList<TColRel> FCols;
    QList<TSecaoRel> FSecoes;
    QString FTituloSecao;
    QString FCampoGrupo;
    QList<TColRel> FColsGrupo;
    QList<TResumoRel> FResumo;
    bool FEspera = false;
    std::unique_ptr<TfrmStatus> FJanelaEspera; // when no pop-up hook is bound
    bool FComGrupo = false; // the current section's rows were grouped
};

} // namespace kalvo
