/*
 * Turns what the label forms type or pick into layout paths, a checked lot date and stored screen
 * settings. Templates and built-in sizes both end in CaminhoDoLayout, one by rewriting the item's
 * text and the other through a fixed table. The settings are read and written under the same
 * section and keys, and the range checks happen on reading. Apart from constant lists nothing is
 * kept between calls.
 */
#include "catalogue/etiquetas/uRegrasEtiquetas.h"

#include "base/IniFile.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "platform/report/ServicosRelatorio.h"

#include <algorithm>

namespace kalvo {

namespace {

const QString secao = QStringLiteral("Etiquetas");
const QString chaveModelo = QStringLiteral("TfrmEtiquetasFast.cbModeloEtq");
const QString chaveImpressora = QStringLiteral("TfrmEtiquetasFast.cbImpressoras");
const QString chaveBusca = QStringLiteral("TfrmEtiquetasFast.rgTipoBusca");
const QString chaveVisualizar = QStringLiteral("TfrmEtiquetasFast.chkVisualizar");
const QString chaveQuantidade = QStringLiteral("TfrmEtiquetasFast.edtQtdeEtq");

// Brings a stored index back into a list of `tamanho` entries: with 5 entries, 3 stays 3, while 7
// and -2 become 0. An empty list gives -1, as it has no first entry to fall back on.
int Indice(int valor, int tamanho)
{
    if (tamanho <= 0)
        return -1;
    return valor >= 0 && valor < tamanho ? valor : 0;
}

} // namespace

const QStringList& ModelosDeEtiqueta()
{
    static const QStringList l{
        QStringLiteral("Etiqueta 21"),           QStringLiteral("Etiqueta 33"),
        QStringLiteral("Etiqueta 65"),           QStringLiteral("Etiqueta Argox 20x40"),
        QStringLiteral("Etiqueta Argox 22x33"),  QStringLiteral("Etiqueta Argox 30x50"),
        QStringLiteral("Etiqueta Argox 70x50"),  QStringLiteral("Etiqueta Argox 105x12"),
        QStringLiteral("Etiqueta Argox 115x35"), QStringLiteral("Etiqueta Vertica l74x42"),
        QStringLiteral("Etiqueta Zebra 105x60"), QStringLiteral("etiqueta_gondula"),
        QStringLiteral("etiqueta 30"),           QStringLiteral("etiqueta 60"),
        QStringLiteral("etiqueta 80"),
    };
    return l;
}

// Only blanks go and the case stays: "etiqueta 30" as a preview asks for "etiqueta30P.fr3".
QString LayoutDoModelo(const QString& item, bool previa)
{
    QString base = item;
    base.remove(u' ');
    return CaminhoDoLayout(base + (previa ? QStringLiteral("P") : QString()) + QStringLiteral(".fr3"));
}

const QStringList& TamanhosDeEtiqueta()
{
    static const QStringList l{QStringLiteral("25x45"), QStringLiteral("25x40"), QStringLiteral("25x45 Lote"),
                               QStringLiteral("25x40 Gondola")};
    return l;
}

std::optional<QString> LayoutEmbutido(const QString& tamanho, int colunas)
{
    struct Linha {
        const char* tamanho;
        int colunas;
        const char* layout;
    };
    // The nullptr row has to stay: a pair missing from the table gets the 45x30 layout below, so
    // without it two columns of "25x40 Gondola" would print.
    static const Linha tabela[] = {
        {"25x45", 2, "EtiquetaForts25x45"},
        {"25x40", 2, "EtiquetaForts25x40"},
        {"25x45 Lote", 2, "EtiquetaForts25x45Lote"},
        {"25x40 Gondola", 1, "EtiquetaForts25x40Gondola"},
        {"25x40 Gondola", 2, nullptr},
    };
    for (const Linha& l : tabela)
        if (tamanho == QLatin1String(l.tamanho) && colunas == l.colunas) {
            if (!l.layout)
                return std::nullopt;
            return CaminhoDoLayout(QLatin1String(l.layout) + QStringLiteral(".fr3"));
        }
    // Reached by pairs the table lacks, such as "25x45" with 1 column.
    return CaminhoDoLayout(QStringLiteral("EtiquetaForts45x30.fr3"));
}

TValidadeLote ChecarValidadeDoLote(const QString& digitado, const QDate& hoje)
{
    TValidadeLote v;
    const QString t = digitado.trimmed();
    if (t.isEmpty()) {
        v.texto = QStringLiteral("Digite a data no formato dd/mm/aaaa.");
        return v;
    }
    QString comBarras = t;
    // "25122025" becomes "25/12/2025". "1/1/2025" also has eight characters, but its slashes fail
    // the digit test and it goes on as typed.
    if (t.size() == 8 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        comBarras = t.left(2) + u'/' + t.mid(2, 2) + u'/' + t.mid(4);
    // The day, the month and a year of four digits, nothing else.
    const QStringList partes = comBarras.split(u'/');
    // "01/02/25" stops here: `data` stays a null QDate, which is invalid, and the error below
    // answers.
    if (partes.size() == 3 && partes[2].size() == 4)
        v.data = LerData(comBarras);
    if (!v.data.isValid()) {
        v.texto = QStringLiteral("Data inválida. Use dd/mm/aaaa.");
        v.nivel = TNivelValidade::Erro;
        return v;
    }
    v.aceita = true;
    // A past date is still accepted and only changes text and level. Today's date counts as valid,
    // because the comparison is strict.
    if (v.data < hoje) {
        v.texto = QStringLiteral("Esta data já passou: o lote está vencido.");
        v.nivel = TNivelValidade::Aviso;
    } else {
        v.texto = QStringLiteral("Validade ") + FormatarData(v.data) + u'.';
        v.nivel = TNivelValidade::Sucesso;
    }
    return v;
}

TPosicaoEtiquetas LerPosicaoEtiquetas(const QString& arquivo, int modelos, int impressoras)
{
    const TIniFile ini(arquivo);
    TPosicaoEtiquetas p;
    p.modelo = Indice(ini.ReadInteger(secao, chaveModelo, 0), modelos);
    p.impressora = Indice(ini.ReadInteger(secao, chaveImpressora, 0), impressoras);
    // The 3 is the number of search types, 0 to 2.
    p.tipoBusca = Indice(ini.ReadInteger(secao, chaveBusca, 0), 3);
    p.visualizar = ini.ReadBool(secao, chaveVisualizar, false);
    // A missing, zero or negative quantity becomes 1.
    p.quantidade = std::max(1, ini.ReadInteger(secao, chaveQuantidade, 0));
    return p;
}

// Writes the values as they come: a `modelo` of -1 is stored as -1, and the next read turns it
// into 0 if the list has entries by then.
void GravarPosicaoEtiquetas(const QString& arquivo, const TPosicaoEtiquetas& p)
{
    TIniFile ini(arquivo, ciUtf8, giAoAtualizar);
    ini.WriteInteger(secao, chaveModelo, p.modelo);
    ini.WriteInteger(secao, chaveImpressora, p.impressora);
    ini.WriteInteger(secao, chaveBusca, p.tipoBusca);
    ini.WriteBool(secao, chaveVisualizar, p.visualizar);
    ini.WriteInteger(secao, chaveQuantidade, p.quantidade);
    ini.UpdateFile();
}

QString ArquivoDePosicao()
{
    return PastaDoPrograma() + QStringLiteral("Position.ini");
}

} // namespace kalvo
