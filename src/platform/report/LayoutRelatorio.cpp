/*
 * Loads a report layout from JSON and checks it strictly, so that a mistake stops the load with a
 * message naming the file and, where there is one, the object. CarregarDoArquivo reads the file
 * and passes it to CarregarDoTexto, which reads the page, then the bands and, inside them, their
 * objects. Each JSON object goes through a Leitor, which refuses unknown keys and wrong types. The
 * result is built apart and moved in only when complete, so a failed load leaves an empty layout.
 * Lookups by name and the Qt text flags complete the code.
 */
#include "platform/report/LayoutRelatorio.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace kalvo {

namespace {

// Reads one JSON object of the layout, refusing keys it does not know (a typo would
// otherwise vanish silently) and naming the file and the object in every complaint.
class Leitor {
public:
    // Building a Leitor is itself a check, as an unknown key throws from here. Falhar can be
    // called this early because the members it uses are already initialised.
    Leitor(const QString& arquivo, const QJsonObject& o, QString objeto, QSet<QString> chaves)
        : arquivo_(arquivo), o_(o), objeto_(std::move(objeto))
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!chaves.contains(it.key()))
                Falhar(QStringLiteral("a chave \"%1\" não é conhecida").arg(it.key()));
    }

    [[noreturn]] void Falhar(const QString& problema) const
    {
        // The root object has no name, so its messages mention only the file.
        if (objeto_.isEmpty())
            throw ERelatorio(QStringLiteral("Relatório %1: %2.").arg(arquivo_, problema));
        throw ERelatorio(QStringLiteral("Relatório %1, objeto %2: %3.").arg(arquivo_, objeto_, problema));
    }

    // True for a key whose value is null as well; the typed readers below then refuse that null,
    // since only an absent key takes the default.
    bool Tem(const QString& chave) const { return o_.contains(chave); }

    QString Texto(const QString& chave, const QString& padrao = {}) const
    {
        const QJsonValue v = o_.value(chave);
        if (v.isUndefined())
            return padrao;
        if (!v.isString())
            Falhar(QStringLiteral("\"%1\" deve ser um texto").arg(chave));
        return v.toString();
    }

    // The minimum is inclusive and applies only to a value that was given; the default is returned
    // unchecked.
    double Numero(const QString& chave, double padrao, double minimo = 0) const
    {
        const QJsonValue v = o_.value(chave);
        if (v.isUndefined())
            return padrao;
        if (!v.isDouble() || v.toDouble() < minimo)
            Falhar(QStringLiteral("\"%1\" deve ser um número a partir de %2").arg(chave).arg(minimo));
        return v.toDouble();
    }

    bool Logico(const QString& chave, bool padrao = false) const
    {
        const QJsonValue v = o_.value(chave);
        if (v.isUndefined())
            return padrao;
        if (!v.isBool())
            Falhar(QStringLiteral("\"%1\" deve ser true ou false").arg(chave));
        return v.toBool();
    }

    // An absent key reads as an empty object, which the caller then fills with defaults. Lista
    // does the same with an empty list.
    QJsonObject Objeto(const QString& chave) const
    {
        const QJsonValue v = o_.value(chave);
        if (!v.isUndefined() && !v.isObject())
            Falhar(QStringLiteral("\"%1\" deve ser um objeto").arg(chave));
        return v.toObject();
    }

    QJsonArray Lista(const QString& chave) const
    {
        const QJsonValue v = o_.value(chave);
        if (!v.isUndefined() && !v.isArray())
            Falhar(QStringLiteral("\"%1\" deve ser uma lista").arg(chave));
        return v.toArray();
    }

    // Names must match exactly, case included: "a4" is refused where "A4" is known. The message
    // lists the accepted names from the same table, so a new option needs no other text.
    template <typename T, size_t N>
    T Escolha(const QString& chave, const std::pair<const char*, T> (&opcoes)[N], T padrao) const
    {
        if (!Tem(chave))
            return padrao;
        const QString s = Texto(chave);
        QStringList nomes;
        for (const auto& [nome, valor] : opcoes) {
            if (s == QLatin1String(nome))
                return valor;
            nomes << QLatin1String(nome);
        }
        Falhar(QStringLiteral("\"%1\" deve ser um de %2, não \"%3\"").arg(chave, nomes.join(QStringLiteral(", ")), s));
    }

    const QString& NomeDoObjeto() const { return objeto_; }

private:
    // References, not copies: the file name and the JSON object must outlive the Leitor.
    const QString& arquivo_;
    const QJsonObject& o_;
    QString objeto_;
};

// For the entries of a list, which have no key that Leitor::Objeto could check.
QJsonObject ComoObjeto(const QJsonValue& v, const QString& arquivo, const QString& onde)
{
    if (!v.isObject())
        throw ERelatorio(QStringLiteral("Relatório %1: %2 deve ser um objeto.").arg(arquivo, onde));
    return v.toObject();
}

// Errors inside the font carry the name of the object that owns it. Without a name the family
// falls to the default of FonteInstalada, and without a size to 9.
TFonteLayout LerFonte(const Leitor& dono, const QJsonObject& o, const QString& arquivo)
{
    const Leitor l(arquivo, o, dono.NomeDoObjeto(), {"nome", "tamanho", "negrito", "italico"});
    TFonteLayout f;
    f.familia = FonteInstalada(l.Texto(QStringLiteral("nome")));
    f.tamanho = l.Numero(QStringLiteral("tamanho"), 9, 1);
    f.negrito = l.Logico(QStringLiteral("negrito"));
    f.italico = l.Logico(QStringLiteral("italico"));
    return f;
}

// Reads one object of a band. The common keys come first, then the rules that depend on the type,
// so ob.tipo must be known before the limits of width and height are chosen.
TObjetoLayout LerObjeto(const QJsonObject& o, const QString& arquivo, const QString& banda, int indice)
{
    static const std::pair<const char*, TTipoObjeto> tipos[] = {{"texto", TTipoObjeto::Texto},
                                                                {"linha", TTipoObjeto::Linha},
                                                                {"retangulo", TTipoObjeto::Retangulo},
                                                                {"imagem", TTipoObjeto::Imagem},
                                                                {"barras", TTipoObjeto::CodigoBarras}};
    // "produto" is no fixed symbology: the value itself decides.
    static const std::pair<const char*, std::optional<TSimbologia>> simbologias[] = {
        {"ean13", TSimbologia::Ean13},
        {"code39", TSimbologia::Code39},
        {"code128", TSimbologia::Code128},
        {"code128c", TSimbologia::Code128C},
        {"produto", std::nullopt}};
    static const std::pair<const char*, TAlinhamentoTexto> alinhamentos[] = {{"esquerda", TAlinhamentoTexto::Esquerda},
                                                                             {"centro", TAlinhamentoTexto::Centro},
                                                                             {"direita", TAlinhamentoTexto::Direita}};

    // Read before the Leitor exists, so that its complaints can already name the object. An
    // unnamed third object of the band Itens is called Itens[3].
    QString nome = o.value(QStringLiteral("nome")).toString();
    if (nome.isEmpty())
        nome = QStringLiteral("%1[%2]").arg(banda).arg(indice + 1);
    // One set of keys serves the different object types; keys that belong to a single type need
    // their own test further down.
    const Leitor l(arquivo, o, nome,
                   {"tipo", "nome", "x", "y", "largura", "altura", "texto", "formato", "alinhamento", "fonte",
                    "quebrar", "bordas", "espessura", "campo", "arquivo", "simbologia", "legenda"});
    TObjetoLayout ob;
    ob.nome = nome;
    ob.tipo = l.Escolha(QStringLiteral("tipo"), tipos, TTipoObjeto::Texto);
    ob.x = l.Numero(QStringLiteral("x"), 0);
    ob.y = l.Numero(QStringLiteral("y"), 0);
    // A line may run up or left; boxes may not.
    const double minimo = ob.tipo == TTipoObjeto::Linha ? -1e6 : 0;
    ob.largura = l.Numero(QStringLiteral("largura"), 0, minimo);
    ob.altura = l.Numero(QStringLiteral("altura"), 0, minimo);
    ob.texto = l.Texto(QStringLiteral("texto"));
    ob.formato = l.Texto(QStringLiteral("formato"));
    ob.alinhamento = l.Escolha(QStringLiteral("alinhamento"), alinhamentos, TAlinhamentoTexto::Esquerda);
    if (l.Tem(QStringLiteral("fonte")))
        ob.fonte = LerFonte(l, l.Objeto(QStringLiteral("fonte")), arquivo);
    ob.quebrar = l.Logico(QStringLiteral("quebrar"));
    ob.espessura = l.Numero(QStringLiteral("espessura"), 0.2, 0.01);
    const QString bordas = l.Texto(QStringLiteral("bordas"));
    // "cima, baixo" sets two sides and "todas" the four. Spaces around a name are trimmed and
    // empty parts between commas are skipped.
    for (const QString& b : bordas.split(u',', Qt::SkipEmptyParts)) {
        const QString s = b.trimmed();
        if (s == u"cima" || s == u"todas")
            ob.bordaCima = true;
        if (s == u"baixo" || s == u"todas")
            ob.bordaBaixo = true;
        if (s == u"esquerda" || s == u"todas")
            ob.bordaEsquerda = true;
        if (s == u"direita" || s == u"todas")
            ob.bordaDireita = true;
        if (s != u"cima" && s != u"baixo" && s != u"esquerda" && s != u"direita" && s != u"todas")
            l.Falhar(QStringLiteral("borda \"%1\" desconhecida (cima, baixo, esquerda, direita, todas)").arg(s));
    }
    // A rectangle has its four sides whatever "bordas" says.
    if (ob.tipo == TTipoObjeto::Retangulo)
        ob.bordaCima = ob.bordaBaixo = ob.bordaEsquerda = ob.bordaDireita = true;
    ob.campoImagem = l.Texto(QStringLiteral("campo"));
    ob.arquivoImagem = l.Texto(QStringLiteral("arquivo"));
    if (ob.tipo == TTipoObjeto::CodigoBarras) {
        // The key is mandatory because the default below is the same empty value that "produto"
        // gives; a forgotten key would otherwise pass for it.
        if (!l.Tem(QStringLiteral("simbologia")))
            l.Falhar(QStringLiteral("falta a \"simbologia\" do código de barras"));
        ob.simbologia = l.Escolha(QStringLiteral("simbologia"), simbologias, std::optional<TSimbologia>());
        ob.legenda = l.Logico(QStringLiteral("legenda"));
    } else if (l.Tem(QStringLiteral("simbologia")) || l.Tem(QStringLiteral("legenda"))) {
        l.Falhar(QStringLiteral("\"simbologia\" e \"legenda\" são só dos códigos de barras"));
    }
    if (ob.tipo == TTipoObjeto::Imagem) {
        // The two tests are equal when both keys are filled or both are empty, so exactly one
        // source is accepted.
        if (ob.campoImagem.isEmpty() == ob.arquivoImagem.isEmpty())
            l.Falhar(QStringLiteral("uma imagem vem de um \"campo\" ou de um \"arquivo\""));
        if (!ob.campoImagem.isEmpty() && !ob.campoImagem.contains(u'.'))
            l.Falhar(QStringLiteral("o campo da imagem é conjunto.CAMPO, não \"%1\"").arg(ob.campoImagem));
    }
    return ob;
}

// Reads a band, or with interna the header or footer that belongs to a data band. An inner band
// admits only a name, a height and objects, so the recursion ends after one level. Its default
// name comes from the owner, such as Itens.cabecalho.
TBandaLayout LerBanda(const QJsonObject& o, const QString& arquivo, int indice, bool interna, const QString& dono)
{
    static const std::pair<const char*, TTipoBanda> tipos[] = {{"titulo", TTipoBanda::Titulo},
                                                               {"cabecalho", TTipoBanda::Cabecalho},
                                                               {"dados", TTipoBanda::Dados},
                                                               {"resumo", TTipoBanda::Resumo},
                                                               {"rodape", TTipoBanda::Rodape}};

    QString nome = o.value(QStringLiteral("nome")).toString();
    if (nome.isEmpty())
        nome = interna ? dono : QStringLiteral("banda %1").arg(indice + 1);
    const QSet<QString> chaves =
        interna ? QSet<QString>{"nome", "altura", "objetos"}
                : QSet<QString>{"tipo", "nome", "dados", "altura", "objetos", "cabecalho", "rodape"};
    const Leitor l(arquivo, o, nome, chaves);
    TBandaLayout b;
    b.nome = nome;
    // An inner band has no "tipo" key and gets Titulo as a fixed value; its role comes from the
    // owner's list that holds it.
    b.tipo = interna ? TTipoBanda::Titulo : l.Escolha(QStringLiteral("tipo"), tipos, TTipoBanda::Titulo);
    // Escolha accepts an absent key and would leave the band as a title, so the absence is refused
    // here.
    if (!interna && !l.Tem(QStringLiteral("tipo")))
        l.Falhar(QStringLiteral("falta o \"tipo\" da banda"));
    b.altura = l.Numero(QStringLiteral("altura"), 0);
    const QJsonArray objetos = l.Lista(QStringLiteral("objetos"));
    for (int i = 0; i < objetos.size(); ++i)
        b.objetos.push_back(LerObjeto(ComoObjeto(objetos.at(i), arquivo, QStringLiteral("cada objeto de %1").arg(nome)),
                                      arquivo, nome, i));
    // The keys below do not exist in an inner band.
    if (interna)
        return b;
    b.dados = l.Texto(QStringLiteral("dados"));
    if (b.tipo == TTipoBanda::Dados && b.dados.isEmpty())
        l.Falhar(QStringLiteral("uma banda de dados precisa de \"dados\""));
    // Presence is enough to refuse "cabecalho" and "rodape", even when empty, while an empty
    // "dados" passes.
    if (b.tipo != TTipoBanda::Dados
        && (!b.dados.isEmpty() || l.Tem(QStringLiteral("cabecalho")) || l.Tem(QStringLiteral("rodape"))))
        l.Falhar(QStringLiteral("\"dados\", \"cabecalho\" e \"rodape\" são só das bandas de dados"));
    // The list receives at most one band here, and so does rodape.
    if (l.Tem(QStringLiteral("cabecalho")))
        b.cabecalho.push_back(
            LerBanda(l.Objeto(QStringLiteral("cabecalho")), arquivo, 0, true, nome + QStringLiteral(".cabecalho")));
    if (l.Tem(QStringLiteral("rodape")))
        b.rodape.push_back(
            LerBanda(l.Objeto(QStringLiteral("rodape")), arquivo, 0, true, nome + QStringLiteral(".rodape")));
    return b;
}

// Reads the page in layers: the paper sets size and margins, then the file's own width and margins
// replace them where allowed. The checks on the space left come last because they need the final
// values. An empty object gives an A4 page with the defaults of TPaginaLayout.
TPaginaLayout LerPagina(const QJsonObject& o, const QString& arquivo)
{
    static const std::pair<const char*, TPapelLayout> papeis[] = {{"A4", TPapelLayout::A4},
                                                                  {"meia", TPapelLayout::MeiaFolha},
                                                                  {"bobina80", TPapelLayout::Bobina80},
                                                                  {"etiqueta", TPapelLayout::Etiqueta}};
    const Leitor l(arquivo, o, QStringLiteral("pagina"),
                   {"papel", "largura", "altura", "margens", "copias", "colunas", "espacoColunas"});
    TPaginaLayout p;
    p.papel = l.Escolha(QStringLiteral("papel"), papeis, TPapelLayout::A4);
    switch (p.papel) {
    case TPapelLayout::A4:
        break;
    case TPapelLayout::MeiaFolha: // the top half of an A4 sheet
        // Half the 297 mm height of an A4 sheet.
        p.altura = 148.5;
        p.margemEsquerda = p.margemDireita = p.margemTopo = p.margemBase = 8;
        break;
    case TPapelLayout::Bobina80:
        p.largura = 80;
        // Zero means that the height is not fixed; the margin check below leaves such a page's top
        // and bottom out.
        p.altura = 0;
        p.margemEsquerda = p.margemDireita = p.margemTopo = p.margemBase = 3;
        break;
    case TPapelLayout::Etiqueta: // the stock's own size, printed edge to edge unless told
        // Tested for presence first, because Numero would return the default 0 for an absent key
        // without holding it to the minimum of 5.
        if (!l.Tem(QStringLiteral("largura")) || !l.Tem(QStringLiteral("altura")))
            l.Falhar(QStringLiteral("a etiqueta precisa de \"largura\" e \"altura\""));
        p.largura = l.Numero(QStringLiteral("largura"), 0, 5);
        p.altura = l.Numero(QStringLiteral("altura"), 0, 5);
        p.margemEsquerda = p.margemDireita = p.margemTopo = p.margemBase = 0;
        // The conversion drops the fraction, so 2.7 columns become 2; the minimum of 1 keeps the
        // result from reaching zero.
        p.colunas = int(l.Numero(QStringLiteral("colunas"), 1, 1));
        p.espacoColunas = l.Numero(QStringLiteral("espacoColunas"), 0);
        break;
    }
    if (p.papel != TPapelLayout::Etiqueta
        && (l.Tem(QStringLiteral("altura")) || l.Tem(QStringLiteral("colunas"))
            || l.Tem(QStringLiteral("espacoColunas"))))
        l.Falhar(QStringLiteral("\"altura\", \"colunas\" e \"espacoColunas\" são só da etiqueta"));
    // The label has already read its width above, so only the roll gets past the next test.
    if (l.Tem(QStringLiteral("largura")) && p.papel != TPapelLayout::Etiqueta) {
        if (p.papel != TPapelLayout::Bobina80)
            l.Falhar(QStringLiteral("só a bobina e a etiqueta têm \"largura\""));
        p.largura = l.Numero(QStringLiteral("largura"), 80, 20);
    }
    // Comes after the paper's presets so that the file's margins win. The four are given together
    // or not at all.
    if (l.Tem(QStringLiteral("margens"))) {
        const QJsonArray m = l.Lista(QStringLiteral("margens"));
        if (m.size() != 4)
            l.Falhar(QStringLiteral("\"margens\" são quatro números: esquerda, direita, topo, base"));
        // Same order as in the JSON list: [5, 6, 10, 12] is left 5, right 6, top 10 and bottom 12.
        double* alvos[] = {&p.margemEsquerda, &p.margemDireita, &p.margemTopo, &p.margemBase};
        for (int i = 0; i < 4; ++i) {
            // List entries do not pass through Numero, so type and sign are checked by hand.
            if (!m.at(i).isDouble() || m.at(i).toDouble() < 0)
                l.Falhar(QStringLiteral("\"margens\" são quatro números a partir de 0"));
            *alvos[i] = m.at(i).toDouble();
        }
    }
    p.copias = int(l.Numero(QStringLiteral("copias"), 1, 1));
    // Equality is refused too, as it would leave no width: margins of 10 and 10 on a roll 20 mm
    // wide fail.
    if (p.margemEsquerda + p.margemDireita >= p.largura || (p.altura > 0 && p.margemTopo + p.margemBase >= p.altura))
        l.Falhar(QStringLiteral("as margens não deixam espaço na página"));
    // There is one gap fewer than columns: three columns 50 mm apart on a width of 100 use 2 * 50
    // = 100 and are refused. A single column has no gap and passes, since the check above left a
    // positive width.
    if (p.espacoColunas * (p.colunas - 1) >= p.largura - p.margemEsquerda - p.margemDireita)
        l.Falhar(QStringLiteral("os espaços entre as colunas não deixam espaço nas etiquetas"));
    return p;
}

} // namespace

// Replaces some common Windows fonts, and an empty name, with fixed substitutes. Any other name is
// returned trimmed, with no check that the font is present.
QString FonteInstalada(const QString& familia)
{
    const QString f = familia.trimmed();
    if (f.isEmpty() || f.compare(QLatin1String("Segoe UI"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Noto Sans");
    if (f.compare(QLatin1String("Consolas"), Qt::CaseInsensitive) == 0
        || f.compare(QLatin1String("Lucida Console"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Sans Mono");
    return f;
}

void TLayoutRelatorio::Limpar()
{
    *this = TLayoutRelatorio();
}

void TLayoutRelatorio::CarregarDoArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        // CarregarDoTexto clears the layout itself, but it is not reached when the file does not
        // open; clearing here gives both failures the same result.
        Limpar();
        throw ERelatorio(QStringLiteral("Relatório não encontrado: %1").arg(caminho));
    }
    CarregarDoTexto(f.readAll(), caminho);
}

void TLayoutRelatorio::CarregarDoTexto(const QByteArray& json, const QString& nomeDoArquivo)
{
    Limpar();
    // The work happens on this local copy. An exception on the way drops it and leaves the object
    // as Limpar left it, never half loaded.
    TLayoutRelatorio novo;
    novo.arquivo = nomeDoArquivo;
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError)
        throw ERelatorio(QStringLiteral("Relatório %1: não é um JSON válido (%2, no caractere %3).")
                             .arg(nomeDoArquivo, erro.errorString())
                             .arg(erro.offset));
    if (!doc.isObject())
        throw ERelatorio(QStringLiteral("Relatório %1: o layout deve ser um objeto JSON.").arg(nomeDoArquivo));
    const QJsonObject raiz = doc.object();
    const Leitor l(novo.arquivo, raiz, {}, {"nome", "pagina", "bandas"});
    novo.nome = l.Texto(QStringLiteral("nome"));
    // Without "pagina" an empty object is read, which gives the default page.
    novo.pagina = LerPagina(l.Objeto(QStringLiteral("pagina")), novo.arquivo);
    const QJsonArray bandas = l.Lista(QStringLiteral("bandas"));
    if (bandas.isEmpty())
        l.Falhar(QStringLiteral("o layout não tem bandas"));
    QSet<QString> nomes;
    for (int i = 0; i < bandas.size(); ++i) {
        TBandaLayout b =
            LerBanda(ComoObjeto(bandas.at(i), novo.arquivo, QStringLiteral("cada banda")), novo.arquivo, i, false, {});
        // Names are compared in upper case because Banda ignores case and returns the first match:
        // with both "Itens" and "ITENS" the second could not be found. Only the bands of the main
        // list are compared, not their headers and footers.
        if (nomes.contains(b.nome.toUpper()))
            Leitor(novo.arquivo, {}, b.nome, {}).Falhar(QStringLiteral("o nome se repete"));
        nomes.insert(b.nome.toUpper());
        novo.bandas.push_back(std::move(b));
    }
    *this = std::move(novo);
}

// Goes band by band through its own objects, then its header's, then its footer's, ignoring case.
// The first match wins, as object names are not checked for repeats. The pointer leads into the
// layout's vectors, so it is valid only until they change or another layout is loaded; nullptr
// when nothing matches.
TObjetoLayout* TLayoutRelatorio::Objeto(const QString& nomeDoObjeto)
{
    auto procurar = [&](std::vector<TObjetoLayout>& objetos) -> TObjetoLayout* {
        for (TObjetoLayout& o : objetos)
            if (o.nome.compare(nomeDoObjeto, Qt::CaseInsensitive) == 0)
                return &o;
        return nullptr;
    };
    for (TBandaLayout& b : bandas) {
        if (TObjetoLayout* o = procurar(b.objetos))
            return o;
        for (auto* internas : {&b.cabecalho, &b.rodape})
            for (TBandaLayout& i : *internas)
                if (TObjetoLayout* o = procurar(i.objetos))
                    return o;
    }
    return nullptr;
}

// Looks only at the main bands: a header or footer inside a data band is not found by its name.
// The pointer has the same limited life as the one from Objeto.
const TBandaLayout* TLayoutRelatorio::Banda(const QString& nomeDaBanda) const
{
    for (const TBandaLayout& b : bandas)
        if (b.nome.compare(nomeDaBanda, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Text starts at the top of its box in each case. Without the wrap flag Qt breaks only at line
// breaks in the text itself, so a long line can run past the box.
int BandeirasDoTexto(TAlinhamentoTexto aAlinhamento, bool aQuebrar)
{
    int f = Qt::AlignTop;
    switch (aAlinhamento) {
    case TAlinhamentoTexto::Esquerda:
        f |= Qt::AlignLeft;
        break;
    case TAlinhamentoTexto::Centro:
        f |= Qt::AlignHCenter;
        break;
    case TAlinhamentoTexto::Direita:
        f |= Qt::AlignRight;
        break;
    }
    if (aQuebrar)
        f |= Qt::TextWordWrap;
    return f;
}

} // namespace kalvo
