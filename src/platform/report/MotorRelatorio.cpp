/*
 * Turns a loaded report layout and the datasets offered to it into pages of positioned texts,
 * lines, pictures and barcodes. Preparar builds one Preparacao, whose constructor ties the
 * layout's objects to datasets and columns, so a wrong name stops the report before a page exists.
 * Executar then walks the bands in layout order: Encher works out a band's texts and height, the
 * page break is decided from that height, and Desenhar adds the result to the last page. They
 * share y_, the running vertical position; NovaPagina must run before anything is drawn, and
 * FecharPagina before the next page or the end.
 */
#include "platform/report/MotorRelatorio.h"

#include "base/Programa.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConjuntoDados.h"
#include "platform/report/DesenhoRelatorio.h"
#include "platform/report/ExpressaoRelatorio.h"
#include "platform/report/SimbologiaDoProduto.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QSet>

#include <limits>
#include <map>

namespace kalvo {

namespace {

const QString areaRelatorios = QStringLiteral("Relatorios");
// Stands for the page count until the last page is known.
const QString marcaTotalDePaginas = QStringLiteral("\x01TotalPages\x01");

// A text object read once: its parts, with the columns they read already found.
struct ParteLigada {
    TParteTexto parte;
    const db::ConjuntoDados* dados = nullptr;
    // Index found once by Ligar, so filling a row needs no lookup by field name.
    int coluna = -1;
    const TBandaLayout* banda = nullptr; // Soma, Contagem
    const db::ConjuntoDados* dadosDaBanda = nullptr;
};

struct ObjetoLigado {
    const TObjetoLayout* objeto = nullptr;
    std::vector<ParteLigada> partes;
    const db::ConjuntoDados* dadosDaImagem = nullptr;
    int colunaDaImagem = -1;
    // Loaded once while binding and reused for every row; stays null for a picture that comes from
    // a field.
    QImage imagemDoArquivo;
};

// Font metrics are in drawing units while the layout is in millimetres; this brings a measured
// height back to millimetres.
double Mm(double unidades)
{
    return unidades / PontosPorMmDoDesenho;
}

} // namespace

struct TMotorRelatorio::Impl {
    std::map<QString, const db::ConjuntoDados*> dados; // by upper-case name
    QHash<QString, QString> nomes;                     // upper-case -> as offered
};

TMotorRelatorio::TMotorRelatorio() : d(std::make_unique<Impl>()) {}
TMotorRelatorio::~TMotorRelatorio() = default;

// Keeps the address and not a copy, so the dataset must outlive every Preparar that uses it. Names
// match without case, and offering a name again replaces the earlier dataset.
void TMotorRelatorio::OferecerDados(const QString& nome, const db::ConjuntoDados& dados)
{
    d->dados[nome.toUpper()] = &dados;
    d->nomes[nome.toUpper()] = nome;
}

namespace {

// One preparation: the bindings, the pages as they fill and the running state.
class Preparacao {
public:
    // Does all the binding up front. The object keeps references to its arguments, so they must
    // outlive it.
    Preparacao(const TLayoutRelatorio& layout, const std::map<QString, const db::ConjuntoDados*>& dados,
               const std::function<std::optional<QString>(const QString&)>& variaveis)
        : layout_(layout), dados_(dados), variaveis_(variaveis)
    {
        const TPaginaLayout& p = layout.pagina;
        // A page height of zero or less means a roll: no page breaks, and the height is set when
        // the page is closed.
        continua_ = p.altura <= 0;
        x0_ = p.margemEsquerda;
        // On A4 with the default margins: 210 - 10 - 10 = 190 mm.
        larguraUtil_ = p.largura - p.margemEsquerda - p.margemDireita;
        for (const TBandaLayout& b : layout.bandas) {
            // A master band is bound to its dataset, and its inner heading and footer bands to the
            // same one; other bands get none and read datasets at their current row.
            Ligar(b, b.tipo == TTipoBanda::Dados ? &b : nullptr);
            for (const auto* internas : {&b.cabecalho, &b.rodape})
                for (const TBandaLayout& i : *internas)
                    Ligar(i, &b);
        }
    }

    TRelatorioPreparado Executar()
    {
        NovaPagina();
        for (const TBandaLayout& b : layout_.bandas) {
            switch (b.tipo) {
            // Page headers and footers are skipped here because NovaPagina and FecharPagina place
            // them on each page.
            case TTipoBanda::Cabecalho:
            case TTipoBanda::Rodape:
                break;
            case TTipoBanda::Titulo:
            case TTipoBanda::Resumo:
                // Row -1 means the band runs over no row, so its fields are read at each dataset's
                // current row.
                Colocar(b, -1);
                break;
            case TTipoBanda::Dados: {
                const db::ConjuntoDados* ds = DadosDaBanda(b);
                const int n = ds->quantidade();
                // Leaving before the inner bands is what keeps the heading and footer of an empty
                // list off the page.
                if (n == 0)
                    break;
                for (const TBandaLayout& c : b.cabecalho)
                    Colocar(c, -1);
                // Lets Colocar recognise a row of this list when it breaks the page. The inner
                // bands have other addresses, so a break caused by one of them does not repeat the
                // heading.
                cabecalhoAberto_ = &b;
                if (layout_.pagina.colunas > 1)
                    ColocarEmColunas(b, n);
                else
                    for (int r = 0; r < n; ++r)
                        Colocar(b, r);
                cabecalhoAberto_ = nullptr;
                for (const TBandaLayout& c : b.rodape)
                    Colocar(c, -1);
                break;
            }
            }
        }
        FecharPagina();

        TRelatorioPreparado r;
        r.nome = layout_.nome;
        // The page count is final only after the last FecharPagina, so the marker is replaced
        // here. It is the count of one copy: 3 pages in 2 copies give 6 pages, each saying 3.
        const QString total = QString::number(paginas_.size());
        for (TPaginaPreparada& pg : paginas_)
            for (TTextoPreparado& t : pg.textos)
                t.texto.replace(marcaTotalDePaginas, total);
        // Whole sets are appended one after the other, so the copies come out collated: 1, 2, 3,
        // 1, 2, 3.
        for (int c = 0; c < layout_.pagina.copias; ++c)
            r.paginas.insert(r.paginas.end(), paginas_.begin(), paginas_.end());
        return r;
    }

private:
    [[noreturn]] void Falhar(const TObjetoLayout& o, const QString& problema) const
    {
        throw ERelatorio(QStringLiteral("Relatório %1, objeto %2: %3.").arg(layout_.arquivo, o.nome, problema));
    }

    const db::ConjuntoDados* Dados(const QString& nome, const TObjetoLayout& o) const
    {
        const auto it = dados_.find(nome.toUpper());
        if (it == dados_.end())
            Falhar(o, QStringLiteral("o conjunto de dados %1 não foi oferecido ao relatório").arg(nome));
        return it->second;
    }

    int Coluna(const db::ConjuntoDados& ds, const QString& nomeDados, const QString& campo,
               const TObjetoLayout& o) const
    {
        const db::Campo* c = ds.acharCampo(campo);
        if (!c)
            Falhar(o, QStringLiteral("o campo %1 não existe em %2").arg(campo, nomeDados));
        return c->indice();
    }

    const db::ConjuntoDados* DadosDaBanda(const TBandaLayout& b) const
    {
        const auto it = dados_.find(b.dados.toUpper());
        if (it == dados_.end())
            throw ERelatorio(
                QStringLiteral("Relatório %1, objeto %2: o conjunto de dados %3 não foi oferecido ao relatório.")
                    .arg(layout_.arquivo, b.nome, b.dados));
        return it->second;
    }

    // Resolves every name the band's objects use. bandaDe_ records which dataset the band follows,
    // and ValorEm later uses it to choose the row.
    void Ligar(const TBandaLayout& b, const TBandaLayout* dadosDaBanda)
    {
        if (dadosDaBanda)
            bandaDe_[&b] = DadosDaBanda(*dadosDaBanda);
        for (const TObjetoLayout& o : b.objetos) {
            ObjetoLigado lig;
            lig.objeto = &o;
            if (o.tipo == TTipoObjeto::Texto || o.tipo == TTipoObjeto::CodigoBarras) {
                std::vector<TParteTexto> partes;
                try {
                    partes = AnalisarTexto(o.texto);
                } catch (const ERelatorio& e) {
                    // AnalisarTexto sees the text alone, so its error is raised again with the
                    // file and the object named.
                    Falhar(o, e.mensagem());
                }
                for (TParteTexto& p : partes) {
                    ParteLigada pl;
                    pl.parte = std::move(p);
                    using T = TParteTexto::Tipo;
                    if (pl.parte.tipo == T::Campo || pl.parte.tipo == T::Soma) {
                        pl.dados = Dados(pl.parte.dados, o);
                        pl.coluna = Coluna(*pl.dados, pl.parte.dados, pl.parte.campo, o);
                    }
                    if (pl.parte.tipo == T::Soma || pl.parte.tipo == T::Contagem) {
                        pl.banda = layout_.Banda(pl.parte.banda);
                        if (!pl.banda || pl.banda->tipo != TTipoBanda::Dados)
                            Falhar(o, QStringLiteral("%1 não é uma banda de dados do relatório").arg(pl.parte.banda));
                        pl.dadosDaBanda = DadosDaBanda(*pl.banda);
                        // A sum names both a field and a band. The two must lead to the same
                        // dataset object, or the total would cover other rows than those the band
                        // prints.
                        if (pl.parte.tipo == T::Soma && pl.dados != pl.dadosDaBanda)
                            Falhar(o, QStringLiteral("a banda %1 percorre %2, não %3")
                                          .arg(pl.banda->nome, pl.banda->dados, pl.parte.dados));
                    }
                    lig.partes.push_back(std::move(pl));
                }
            } else if (o.tipo == TTipoObjeto::Imagem) {
                if (!o.campoImagem.isEmpty()) {
                    // Splits at the first dot: "frxDBEmpresa.LOGOMARCA" gives the dataset
                    // frxDBEmpresa and the field LOGOMARCA. Later dots stay in the field name, and
                    // quotes are dropped.
                    const QString nomeDados = o.campoImagem.section(u'.', 0, 0);
                    const QString campo = o.campoImagem.section(u'.', 1).remove(u'"');
                    lig.dadosDaImagem = Dados(nomeDados, o);
                    lig.colunaDaImagem = Coluna(*lig.dadosDaImagem, nomeDados, campo, o);
                } else {
                    const QString caminho =
                        QFileInfo(o.arquivoImagem).isAbsolute() ? o.arquivoImagem : PastaDoPrograma() + o.arquivoImagem;
                    lig.imagemDoArquivo = QImage(caminho); // a missing picture leaves a blank box
                }
            }
            // Keyed by the object's address, so the layout's bands and objects must not be moved
            // or changed while this preparation runs.
            ligados_[&o] = std::move(lig);
        }
    }

    // The row a dataset is read at: the band's row inside its master band, else its current row.
    const db::Valor* ValorEm(const db::ConjuntoDados& ds, int coluna) const
    {
        int linha = ds.linhaAtual();
        // The band's row counts just for the dataset that band runs over; a field of another
        // dataset in the same band is still read at that dataset's own current row.
        if (bandaAtual_ && bandaDe_.count(bandaAtual_) && bandaDe_.at(bandaAtual_) == &ds && linhaDaBanda_ >= 0)
            linha = linhaDaBanda_;
        // An empty dataset or a row out of range gives no value, and the caller then prints
        // nothing for it.
        if (linha < 0 || linha >= ds.quantidade())
            return nullptr;
        return &ds.valorEm(linha, coluna);
    }

    // Joins the parts into the final text. It reads the row through bandaAtual_ and linhaDaBanda_,
    // so Encher must have set them first.
    QString Texto(const ObjetoLigado& lig)
    {
        QString s;
        using T = TParteTexto::Tipo;
        for (const ParteLigada& p : lig.partes) {
            switch (p.parte.tipo) {
            case T::Literal:
                s += p.parte.literal;
                break;
            case T::Campo:
                if (const db::Valor* v = ValorEm(*p.dados, p.coluna))
                    s += FormatarValor(*v, lig.objeto->formato);
                break;
            case T::Variavel: {
                std::optional<QString> v;
                if (variaveis_)
                    v = variaveis_(p.parte.variavel);
                if (v) {
                    s += *v;
                } else if (!desconhecidas_.contains(p.parte.variavel.toUpper())) {
                    // An unknown variable prints as nothing and is logged once per preparation,
                    // however many rows use it.
                    desconhecidas_.insert(p.parte.variavel.toUpper());
                    LogAviso(areaRelatorios, QStringLiteral("variavel desconhecida no relatorio"),
                             p.parte.variavel + QStringLiteral(" | ") + layout_.arquivo);
                }
                break;
            }
            case T::Soma:
                s += FormatarValor(Somar(*p.dados, p.coluna), lig.objeto->formato);
                break;
            case T::Contagem:
                s += FormatarValor(db::Valor::inteiro(p.dadosDaBanda->quantidade()), lig.objeto->formato);
                break;
            case T::Pagina:
                // NovaPagina adds the page before filling its headers, so the size is already the
                // number of the page being filled.
                s += QString::number(paginas_.size());
                break;
            case T::TotalPaginas:
                s += marcaTotalDePaginas;
                break;
            }
        }
        return s;
    }

    // Adds up the column over the whole dataset, whatever row or page is being printed. Values
    // that are not numbers, nulls among them, add nothing.
    static db::Valor Somar(const db::ConjuntoDados& ds, int coluna)
    {
        Currency total;
        double real = 0;
        bool temReal = false;
        for (int r = 0; r < ds.quantidade(); ++r) {
            const db::Valor& v = ds.valorEm(r, coluna);
            switch (v.tipo()) {
            case db::Valor::Tipo::Inteiro:
            case db::Valor::Tipo::Decimal:
                total += v.comoMoeda();
                break;
            case db::Valor::Tipo::Real:
                real += v.comoReal();
                temReal = true;
                break;
            default:
                break;
            }
        }
        // Integers and decimals stay in Currency; a single Real value turns the result into a
        // floating-point one.
        return temReal ? db::Valor::real(real + total.ToDouble()) : db::Valor::moeda(total);
    }

    // The band filled for one row (or none): its texts and their heights, and its height.
    struct BandaCheia {
        double altura = 0;
        // One entry per text or barcode object, in layout order, while alturas has one per object
        // of any type. The pointers stay good because std::map does not move its elements.
        std::vector<std::pair<const ObjetoLigado*, QString>> textos;
        std::vector<double> alturas;
    };

    // Measures without drawing, so a caller can break the page first, or fill the band again,
    // before anything reaches a page.
    BandaCheia Encher(const TBandaLayout& b, int linha)
    {
        bandaAtual_ = &b;
        linhaDaBanda_ = linha;
        BandaCheia c;
        c.altura = b.altura;
        for (const TObjetoLayout& o : b.objetos) {
            const ObjetoLigado& lig = ligados_.at(&o);
            double h = o.altura;
            if (o.tipo == TTipoObjeto::Texto || o.tipo == TTipoObjeto::CodigoBarras) {
                const QString t = Texto(lig);
                if (o.tipo == TTipoObjeto::Texto && o.quebrar && !t.isEmpty()) {
                    // Wraps at the box's width with practically unlimited height. The font and
                    // flags must be those used for drawing, or lines would wrap differently from
                    // what was measured.
                    const QFontMetricsF fm(FonteDoDesenho(o.fonte));
                    const QRectF r =
                        fm.boundingRect(QRectF(0, 0, o.largura * PontosPorMmDoDesenho, 1e7), BandeirasDoTexto(o.alinhamento, o.quebrar), t);
                    h = std::max(h, Mm(r.height()));
                }
                c.textos.emplace_back(&lig, t);
            }
            c.alturas.push_back(h);
            // The band reaches down to its lowest object: at 5 mm high, with a wrapped text at y =
            // 1 measuring 12 mm, it becomes 13 mm. A line with negative height runs upwards, so
            // just its y counts.
            c.altura = std::max(c.altura, o.y + std::max(0.0, h));
        }
        bandaAtual_ = nullptr;
        linhaDaBanda_ = -1;
        return c;
    }

    // Expects the BandaCheia that Encher made for this same band and row. The row is set again
    // because picture fields are read here and not in Encher.
    void Desenhar(const TBandaLayout& b, int linha, const BandaCheia& c, double y)
    {
        bandaAtual_ = &b;
        linhaDaBanda_ = linha;
        TPaginaPreparada& pg = paginas_.back();
        // Advances on text and barcode objects alone, the same two types for which Encher stored a
        // text; a new type must be added in both places or the texts shift to the wrong objects.
        size_t iTexto = 0;
        for (size_t k = 0; k < b.objetos.size(); ++k) {
            const TObjetoLayout& o = b.objetos[k];
            const ObjetoLigado& lig = ligados_.at(&o);
            // Object positions are relative to the band, so the left margin, the label column's
            // offset and the band's top are added. The height is the grown one, so frame lines
            // enclose all of a wrapped text.
            const QRectF caixa(x0_ + dx_ + o.x, y + o.y, o.largura, c.alturas[k]);
            switch (o.tipo) {
            case TTipoObjeto::Texto: {
                TTextoPreparado t;
                t.objeto = o.nome;
                t.caixa = caixa;
                t.texto = c.textos[iTexto++].second;
                t.fonte = o.fonte;
                t.alinhamento = o.alinhamento;
                t.quebrar = o.quebrar;
                pg.textos.push_back(std::move(t));
                break;
            }
            case TTipoObjeto::Linha:
                pg.linhas.push_back(
                    {QLineF(caixa.topLeft(), QPointF(caixa.left() + o.largura, caixa.top() + o.altura)), o.espessura});
                break;
            case TTipoObjeto::Imagem: {
                QImage img = lig.imagemDoArquivo;
                if (lig.dadosDaImagem)
                    if (const db::Valor* v = ValorEm(*lig.dadosDaImagem, lig.colunaDaImagem))
                        img = QImage::fromData(v->comoBytes());
                // A field without a value, or bytes that do not decode to a picture, leave the
                // space blank without an error.
                if (!img.isNull())
                    pg.imagens.push_back({caixa, img});
                break;
            }
            case TTipoObjeto::CodigoBarras:
                ColocarBarras(o, caixa, c.textos[iTexto++].second.trimmed(), pg);
                break;
            // Nothing to add here: the border flags below draw its four sides.
            case TTipoObjeto::Retangulo:
                break;
            }
            const double e = o.espessura;
            if (o.bordaCima)
                pg.linhas.push_back({QLineF(caixa.topLeft(), caixa.topRight()), e});
            if (o.bordaBaixo)
                pg.linhas.push_back({QLineF(caixa.bottomLeft(), caixa.bottomRight()), e});
            if (o.bordaEsquerda)
                pg.linhas.push_back({QLineF(caixa.topLeft(), caixa.bottomLeft()), e});
            if (o.bordaDireita)
                pg.linhas.push_back({QLineF(caixa.topRight(), caixa.bottomRight()), e});
        }
        bandaAtual_ = nullptr;
        linhaDaBanda_ = -1;
    }

    // The bars over their legend; a product code no symbology takes is printed as text alone.
    void ColocarBarras(const TObjetoLayout& o, const QRectF& caixa, const QString& dados, TPaginaPreparada& pg)
    {
        if (dados.isEmpty())
            return;
        // A symbology fixed in the layout wins; without one, the choice is made for each value, so
        // rows of one report can differ.
        const std::optional<TSimbologia> s = o.simbologia ? o.simbologia : SimbologiaDoProduto(dados);
        TTextoPreparado t;
        t.objeto = o.nome;
        t.texto = dados;
        t.fonte = o.fonte;
        t.alinhamento = TAlinhamentoTexto::Centro;
        if (!s) {
            t.caixa = caixa;
            pg.textos.push_back(std::move(t));
            return;
        }
        try {
            // Called just for its check: data the symbology refuses throws here, while the object
            // can still be named in the error.
            LargurasDasBarras(*s, dados);
        } catch (const ERelatorio& e) {
            QString problema = e.mensagem();
            // Falhar ends its sentence with a full stop, so the one already there is removed.
            if (problema.endsWith(u'.'))
                problema.chop(1);
            Falhar(o, problema);
        }
        QRectF barras = caixa;
        if (o.legenda) {
            // Points to millimetres plus a fifth for line spacing: 9 pt gives 9 * 25.4 / 72 * 1.2
            // = 3.81 mm. It takes at most half the box, so the bars keep the other half.
            const double alturaDaLegenda = std::min(caixa.height() / 2, o.fonte.tamanho * 25.4 / 72 * 1.2);
            barras.setHeight(caixa.height() - alturaDaLegenda);
            t.caixa = QRectF(caixa.left(), barras.bottom(), caixa.width(), alturaDaLegenda);
            pg.textos.push_back(std::move(t));
        }
        pg.codigosDeBarras.push_back({barras, *s, dados});
    }

    // Label stock: the rows of a master band side by side, a new row of labels (and with it,
    // as a rule, a new page) after the last column.
    void ColocarEmColunas(const TBandaLayout& b, int n)
    {
        const TPaginaLayout& p = layout_.pagina;
        // Distance from one label's left edge to the next. With 100 mm usable, 3 columns and a 2
        // mm gap, a label is (100 - 4) / 3 = 32 mm wide, and the offsets are 0, 34 and 68.
        const double passo = (larguraUtil_ - p.espacoColunas * (p.colunas - 1)) / p.colunas + p.espacoColunas;
        for (int r = 0; r < n; r += p.colunas) {
            double altura = 0;
            std::vector<BandaCheia> cheias;
            // The last row may be short: 7 records in 3 columns make rows of 3, 3 and 1.
            for (int k = 0; k < p.colunas && r + k < n; ++k) {
                cheias.push_back(Encher(b, r + k));
                // The tallest label sets the height of the row, so the next row starts level
                // across the columns.
                altura = std::max(altura, cheias.back().altura);
            }
            if (!continua_ && y_ + altura > limite_ + 1e-9 && y_ > inicioDoCorpo_ + 1e-9) {
                FecharPagina();
                NovaPagina();
            }
            for (size_t k = 0; k < cheias.size(); ++k) {
                dx_ = passo * double(k);
                Desenhar(b, r + int(k), cheias[k], y_);
            }
            // Must return to zero, or the bands and page footers placed next would be shifted to
            // the last column.
            dx_ = 0;
            y_ += altura;
        }
    }

    // Space kept free at the bottom of a sheet. NovaPagina and FecharPagina both use it, so the
    // body ends where the footers begin.
    double AlturaDosRodapes()
    {
        double h = 0;
        for (const TBandaLayout& b : layout_.bandas)
            if (b.tipo == TTipoBanda::Rodape)
                h += b.altura;
        return h;
    }

    void Colocar(const TBandaLayout& b, int linha)
    {
        BandaCheia c = Encher(b, linha);
        // The second test keeps a band taller than the page from opening blank pages for ever: at
        // the top of the body it is placed even if it does not fit. The tiny tolerance stops
        // rounding in the added heights from pushing out a band that fits exactly.
        if (!continua_ && y_ + c.altura > limite_ + 1e-9 && y_ > inicioDoCorpo_ + 1e-9) {
            FecharPagina();
            NovaPagina();
            if (cabecalhoAberto_ == &b) // a list going on over the page repeats its heading
                for (const TBandaLayout& h : cabecalhoAberto_->cabecalho)
                    ColocarSemQuebra(h, -1);
            c = Encher(b, linha); // Page# may have changed
        }
        Desenhar(b, linha, c, y_);
        y_ += c.altura;
    }

    // For bands that belong to the opening or closing of a page. Using Colocar for them could
    // start another page from inside NovaPagina or FecharPagina.
    void ColocarSemQuebra(const TBandaLayout& b, int linha)
    {
        const BandaCheia c = Encher(b, linha);
        Desenhar(b, linha, c, y_);
        y_ += c.altura;
    }

    void NovaPagina()
    {
        const TPaginaLayout& p = layout_.pagina;
        TPaginaPreparada pg;
        pg.tamanho = QSizeF(p.largura, p.altura);
        // The page must exist before the headers are placed, since Desenhar writes to the last
        // page and Page# counts the pages.
        paginas_.push_back(std::move(pg));
        y_ = p.margemTopo;
        // Lowest point the body may reach: on A4 with a 10 mm margin and 8 mm of footers, 297 - 10
        // - 8 = 279 mm.
        limite_ = continua_ ? std::numeric_limits<double>::max() : p.altura - p.margemBase - AlturaDosRodapes();
        for (const TBandaLayout& b : layout_.bandas)
            if (b.tipo == TTipoBanda::Cabecalho)
                ColocarSemQuebra(b, -1);
        // Taken after the headers, so y_ equal to this value means that no body height has been
        // used on the page yet.
        inicioDoCorpo_ = y_;
    }

    void FecharPagina()
    {
        const TPaginaLayout& p = layout_.pagina;
        // On a sheet the footers go to their fixed place however little the body filled; on a roll
        // y_ stays, and they follow the content.
        if (!continua_)
            y_ = p.altura - p.margemBase - AlturaDosRodapes();
        for (const TBandaLayout& b : layout_.bandas)
            if (b.tipo == TTipoBanda::Rodape)
                ColocarSemQuebra(b, -1);
        // The roll's height is known just now: the end of the footers plus the bottom margin.
        if (continua_)
            paginas_.back().tamanho.setHeight(y_ + p.margemBase);
    }

    const TLayoutRelatorio& layout_;
    const std::map<QString, const db::ConjuntoDados*>& dados_;
    const std::function<std::optional<QString>(const QString&)>& variaveis_;
    std::map<const TObjetoLayout*, ObjetoLigado> ligados_;
    std::map<const TBandaLayout*, const db::ConjuntoDados*> bandaDe_;
    QSet<QString> desconhecidas_;
    std::vector<TPaginaPreparada> paginas_;
    bool continua_ = false;
    double x0_ = 0, larguraUtil_ = 0;
    double dx_ = 0; // the column's offset on label stock
    double y_ = 0, limite_ = 0, inicioDoCorpo_ = 0;
    const TBandaLayout* bandaAtual_ = nullptr;
    int linhaDaBanda_ = -1;
    const TBandaLayout* cabecalhoAberto_ = nullptr;
};

} // namespace

// All running state lives in the local Preparacao, so each call starts from the first page again.
// Throws ERelatorio when the layout has no bands or a name in it cannot be resolved.
TRelatorioPreparado TMotorRelatorio::Preparar(const TLayoutRelatorio& layout) const
{
    if (!layout.Carregado())
        throw ERelatorio(QStringLiteral("Relatório %1: nenhum layout carregado.").arg(layout.arquivo));
    Preparacao p(layout, d->dados, AoObterValor);
    return p.Executar();
}

// Pages count from zero, and an index past the end gives an empty list. Barcode legends are
// included, as are product codes printed as text; the data of bars without a legend is not.
QStringList TRelatorioPreparado::Textos(size_t pagina) const
{
    QStringList l;
    if (pagina < paginas.size())
        for (const TTextoPreparado& t : paginas[pagina].textos)
            l << t.texto;
    return l;
}

} // namespace kalvo
