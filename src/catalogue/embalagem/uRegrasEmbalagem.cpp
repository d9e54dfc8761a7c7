/*
 * Checks and stores a product's packagings, switches them between active and inactive, and turns a
 * stored packaging into a printable label. GravarEmbalagem runs its checks first, then settles the
 * auxiliary code and the record's code, and writes last, so a refused form has changed no
 * packaging. Both writes commit the connection's open transaction, run inside GravarAtomico, and
 * log a failure before throwing it on. For labels, LerEtiquetaEmbalagem reads one packaging as
 * plain data and PrepararEtiquetaEmbalagem feeds it by field name to a JSON layout from a folder
 * where the default layout is created on demand.
 */
#include "catalogue/embalagem/uRegrasEmbalagem.h"

#include "base/Excecoes.h"
#include "base/Programa.h"
#include "base/TextoBR.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Consulta.h"
#include "platform/report/LayoutRelatorio.h"
#include "platform/report/MotorRelatorio.h"
#include "platform/report/RelatorioPreparado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Produtos");
constexpr int kSorteios = 5000;

// The default label: 90 x 30 mm, the product's name over the Code 128 of the auxiliary code,
// the pack and quantity beside it, the price and the company under it.
const char kLayoutPadrao[] = R"({
    "nome": "Etiqueta Padrao",
    "pagina": {"papel": "etiqueta", "largura": 90, "altura": 30, "colunas": 1, "margens": [2, 2, 2, 2]},
    "bandas": [
        {
            "tipo": "titulo",
            "nome": "MasterData1",
            "altura": 24,
            "objetos": [
                {"nome": "produto", "x": 0, "y": 0, "largura": 84.67, "altura": 4.23, "texto": "[PRODUTO]",
                 "fonte": {"tamanho": 10, "negrito": true}},
                {"tipo": "barras", "nome": "barras", "x": 0, "y": 4.76, "largura": 58.21, "altura": 8.47,
                 "simbologia": "code128", "legenda": true, "fonte": {"tamanho": 7}, "texto": "[AUXILIAR]"},
                {"nome": "embalagem", "x": 60.85, "y": 5.29, "largura": 23.81, "altura": 3.7,
                 "texto": "Emb: [EMBALAGEM]", "fonte": {"tamanho": 9}},
                {"nome": "quantidade", "x": 60.85, "y": 9.53, "largura": 23.81, "altura": 3.7,
                 "texto": "Qtd: [QUANTIDADE]", "fonte": {"tamanho": 9}},
                {"nome": "preco", "x": 0, "y": 14.29, "largura": 31.75, "altura": 3.7,
                 "texto": "Preco: [PRECO]", "fonte": {"tamanho": 9}},
                {"nome": "empresa", "x": 32.81, "y": 14.29, "largura": 51.86, "altura": 3.7,
                 "texto": "[EMPRESA]", "fonte": {"tamanho": 8}}
            ]
        }
    ]
}
)";

// The ".json" ending matters: LayoutsDeEmbalagem lists only files that match it.
const QString kArquivoPadrao = QStringLiteral("Etiqueta_Padrao.json");

// Fills only the refusal. The code stays 0 and the other texts stay empty, so a caller has to look
// at recusa before using the rest of the result.
void Recusar(TGravacaoEmbalagem& g, const QString& titulo, const QString& texto, const QString& campo)
{
    g.recusa = TRecusaEmbalagem{titulo, texto, campo};
}

// Looks for a packaging other than alemDe that holds this auxiliary code. Both sides are trimmed
// and put in upper case, so " ab1 " typed clashes with "AB1" stored. With alemDe 0 a new packaging
// is compared with every positive code. When the code is free, dono is left untouched.
bool AuxiliarEmUso(db::Transacao& tr, const QString& auxiliar, qint64 alemDe, qint64* dono = nullptr)
{
    db::Consulta q(tr, QStringLiteral("select first 1 codigo from embalagem where upper(trim(auxiliar)) = :auxiliar "
                                      "and codigo <> :codigo"));
    q.param(QStringLiteral("auxiliar"), auxiliar.trimmed().toUpper())
        .param(QStringLiteral("codigo"), alemDe)
        .executar();
    if (q.vazia())
        return false;
    if (dono)
        *dono = q.campo(0).comoInteiro();
    return true;
}

} // namespace

// Reads "12,5" as 12.5 whatever the machine's regional settings, because the comma becomes a point
// and the C locale does the parsing. "1,234" therefore gives 1.234, not a thousand. Empty text
// gives nullopt, and a negative number passes, so callers check the range themselves.
std::optional<double> LerNumeroEmbalagem(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Built digit by digit as text, so a leading zero survives, as in "0042317785"; a number type
// would drop it.
QString SortearAuxiliar()
{
    QString s;
    for (int i = 0; i < 10; ++i)
        s += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    return s;
}

// Draws a candidate, looks it up and returns the first one not found. An empty sortear falls back
// to SortearAuxiliar. The limit on draws ends the loop even when a supplied generator keeps
// repeating a code that is taken.
QString GerarAuxiliarUnico(db::Transacao& tr, const TSorteioAuxiliar& sortear)
{
    for (int i = 0; i < kSorteios; ++i) {
        const QString c = sortear ? sortear() : SortearAuxiliar();
        db::Consulta q(tr, QStringLiteral("select 1 from embalagem where upper(trim(auxiliar)) = :auxiliar"));
        q.param(QStringLiteral("auxiliar"), c.trimmed().toUpper()).executar();
        if (q.vazia())
            return c;
    }
    throw Exception(QStringLiteral("Não foi possível gerar um código auxiliar único."));
}

// There are two ways to fail: a value that is missing or out of range comes back as a refusal
// naming its field, while a number that cannot be read throws. The checks stop at the first
// problem, so only one warning is reported at a time.
TGravacaoEmbalagem GravarEmbalagem(TDados& dados, TEmbalagemDigitada e, const TSorteioAuxiliar& sortear)
{
    TGravacaoEmbalagem g;
    const QString atencao = QStringLiteral("Atenção");
    const QString falta = QStringLiteral("Falta escolher");
    if (e.codigo.trimmed().isEmpty()) {
        Recusar(g, atencao, QStringLiteral("Código inválido."), QStringLiteral("codigo"));
        return g;
    }
    if (e.embalagem.trimmed().isEmpty()) {
        Recusar(g, QStringLiteral("Falta preencher"), QStringLiteral("Informe a embalagem."),
                QStringLiteral("embalagem"));
        return g;
    }
    if (e.produto <= 0) {
        Recusar(g, falta, QStringLiteral("Selecione o produto."), QStringLiteral("produto"));
        return g;
    }
    if (e.empresa <= 0) {
        Recusar(g, falta, QStringLiteral("Selecione a empresa."), QStringLiteral("empresa"));
        return g;
    }
    // An empty quantity counts as unreadable and throws, unlike an empty price, which is taken as
    // 0.
    const auto qtd = LerNumeroEmbalagem(e.quantidade);
    if (!qtd)
        throw Exception(QStringLiteral("Quantidade inválida."));
    if (*qtd <= 0) {
        Recusar(g, atencao, QStringLiteral("A quantidade deve ser maior que zero."), QStringLiteral("quantidade"));
        return g;
    }
    // A blank price is stored as 0. Only text that was typed has to be a number, and a negative
    // one is refused below.
    double preco = 0;
    if (!e.preco.trimmed().isEmpty()) {
        const auto p = LerNumeroEmbalagem(e.preco);
        if (!p)
            throw Exception(QStringLiteral("Preço inválido."));
        preco = *p;
    }
    if (preco < 0) {
        Recusar(g, atencao, QStringLiteral("Preço inválido."), QStringLiteral("preco"));
        return g;
    }
    // Text that is not a whole number converts to 0, which for a new packaging leads to the number
    // generator further down.
    qint64 codigo = e.codigo.trimmed().toLongLong();
    QString auxiliar = e.auxiliar.trimmed();
    // A blank auxiliary code is drawn; a typed one must be free. When packaging 7 is edited, 7 is
    // passed as the code to skip, so keeping its own auxiliary code is no clash. A new packaging
    // passes 0 and skips none.
    if (auxiliar.isEmpty())
        auxiliar = GerarAuxiliarUnico(dados.Transacao(), sortear);
    else if (qint64 dono = 0; AuxiliarEmUso(dados.Transacao(), auxiliar, e.editando ? codigo : 0, &dono)) {
        // Two packs on one code would let the till enter the wrong product and quantity.
        Recusar(g, atencao,
                QStringLiteral("O código auxiliar %1 já é da embalagem %2.").arg(auxiliar.toUpper()).arg(dono),
                QStringLiteral("auxiliar"));
        return g;
    }
    // Reached only after all the checks, so a refused form asks for no number. A positive code
    // typed for a new packaging is kept: "12" stays 12, while "0" takes the next number.
    if (codigo <= 0)
        codigo = dados.Numerador(QStringLiteral("EMBALAGEM"), QStringLiteral("CODIGO"));
    LogPasso(kArea, QStringLiteral("gravando a embalagem"),
             QStringLiteral("codigo=%1 edicao=%2 produto=%3")
                 .arg(codigo)
                 .arg(e.editando ? QStringLiteral("True") : QStringLiteral("False"))
                 .arg(e.produto));
    // The reads above leave the connection's transaction open; the write is a unit of its own.
    dados.ComitarConexao();
    try {
        // The transaction is asked for again inside the callback, so the statement runs on the one
        // in force while GravarAtomico executes it.
        dados.GravarAtomico(QStringLiteral("embalagem %1").arg(codigo), [&] {
            // Both statements name the same nine parameters, which lets one chain of bindings
            // serve either. A column added to one of them needs its parameter in the other too, or
            // a separate binding. Only the insert sets ativo; the update leaves it to
            // MudarSituacaoEmbalagem.
            db::Consulta q(dados.Transacao(),
                           e.editando
                               ? QStringLiteral("update embalagem set embalagem = :embalagem, auxiliar = :auxiliar, "
                                                "fk_codpro = :fk_codpro, quantidade = :quantidade, preco = :preco, "
                                                "fk_empresa = :fk_empresa, ean_tributavel = :ean_tributavel, "
                                                "uni_medida = :uni_medida where codigo = :codigo")
                               : QStringLiteral("insert into embalagem (codigo, embalagem, uni_medida, auxiliar, "
                                                "fk_codpro, quantidade, preco, fk_empresa, ean_tributavel, ativo) "
                                                "values (:codigo, :embalagem, :uni_medida, :auxiliar, :fk_codpro, "
                                                ":quantidade, :preco, :fk_empresa, :ean_tributavel, 'S')"));
            // The packaging's abbreviation is cut to three characters after trimming and
            // upper-casing, so "caixa" is stored as "CAI". The auxiliary code keeps its typed
            // case, which does no harm to uniqueness because the lookups compare in upper case.
            q.param(QStringLiteral("codigo"), codigo)
                .param(QStringLiteral("embalagem"), e.embalagem.trimmed().toUpper().left(3))
                .param(QStringLiteral("uni_medida"), e.uniMedida.trimmed())
                .param(QStringLiteral("auxiliar"), auxiliar)
                .param(QStringLiteral("fk_codpro"), e.produto)
                .param(QStringLiteral("quantidade"), *qtd)
                .paramMoeda(QStringLiteral("preco"), Currency::FromDouble(preco))
                .param(QStringLiteral("fk_empresa"), e.empresa)
                .param(QStringLiteral("ean_tributavel"), e.eanTributavel ? QStringLiteral("S") : QStringLiteral("N"));
            q.executar();
        });
    } catch (const std::exception& erro) {
        LogErro(kArea, QStringLiteral("falha ao gravar a embalagem"), DetalheDaExcecao(erro));
        // A bare throw passes on the same exception with its own type, so the caller can still
        // tell the kinds of failure apart.
        throw;
    }
    LogPasso(kArea, QStringLiteral("embalagem gravada"), QStringLiteral("codigo=") + QString::number(codigo));
    // Filled only after the write has succeeded. The caller needs both values, since either may
    // have been generated here.
    g.codigo = codigo;
    g.auxiliar = auxiliar;
    g.sucesso = e.editando ? QStringLiteral("Embalagem atualizada com sucesso.")
                           : QStringLiteral("Embalagem salva com sucesso.");
    return g;
}

// Changes the ativo column alone, so it can run without the form's checks and without touching the
// packaging's other data.
void MudarSituacaoEmbalagem(TDados& dados, qint64 codigo, bool ativo)
{
    const QString valor = ativo ? QStringLiteral("S") : QStringLiteral("N");
    LogPasso(kArea, QStringLiteral("mudando a situacao da embalagem"),
             QStringLiteral("codigo=%1 ativo=%2").arg(codigo).arg(valor));
    // Ends whatever earlier reads left open, so that the update does not join their transaction.
    dados.ComitarConexao();
    try {
        dados.GravarAtomico(QStringLiteral("situacao da embalagem %1").arg(codigo), [&] {
            db::Consulta q(dados.Transacao(),
                           QStringLiteral("update embalagem set ativo = :ativo where codigo = :codigo"));
            q.param(QStringLiteral("ativo"), valor).param(QStringLiteral("codigo"), codigo).executar();
        });
    } catch (const std::exception& erro) {
        LogErro(kArea, QStringLiteral("falha ao mudar a situacao da embalagem"), DetalheDaExcecao(erro));
        throw;
    }
}

// The :empresa parameter exists only when porEmpresa is true, so the caller must bind it in that
// case and not in the other. The left join keeps packagings whose company is not found, with a
// null empresa_nome; a company without a fantasia shows its razao.
QString SqlListaEmbalagens(bool porEmpresa)
{
    return QStringLiteral("select e.codigo, e.fk_codpro, e.embalagem, e.uni_medida, e.auxiliar, e.quantidade, e.preco, "
                          "e.fk_empresa, e.ean_tributavel, e.ativo, coalesce(emp.fantasia, emp.razao) empresa_nome "
                          "from embalagem e left join empresa emp on emp.codigo = e.fk_empresa "
                          "where e.fk_codpro = :produto")
           + (porEmpresa ? QStringLiteral(" and e.fk_empresa = :empresa ") : QString())
           + QStringLiteral(" order by e.embalagem, e.auxiliar");
}

// The folder name is appended with no separator, so PastaDoPrograma has to end in one.
QString PastaEtiquetasEmbalagem()
{
    return PastaDoPrograma() + QStringLiteral("Etiquetas_emb/");
}

// An existing default is never overwritten, so changes a user made to it survive. To get the
// built-in layout back, the file has to be deleted first.
QString GarantirLayoutPadraoEmbalagem(const QString& pasta)
{
    QDir().mkpath(pasta);
    const QString arquivo = QDir(pasta).filePath(kArquivoPadrao);
    if (!QFileInfo::exists(arquivo)) {
        QFile f(arquivo);
        // A folder that could not be created shows up here too, as a file that does not open.
        if (!f.open(QIODevice::WriteOnly) || f.write(kLayoutPadrao) < 0)
            throw Exception(QStringLiteral("Não foi possível gravar o layout ") + arquivo);
    }
    return arquivo;
}

// The paths share one folder, so sorting them orders the names. The sort is case-sensitive:
// "Zebra.json" comes before "azul.json". A missing folder gives an empty list.
QStringList LayoutsDeEmbalagem(const QString& pasta)
{
    QStringList caminhos;
    for (const QFileInfo& i : QDir(pasta).entryInfoList({QStringLiteral("*.json")}, QDir::Files))
        caminhos << i.absoluteFilePath();
    caminhos.sort();
    QStringList nomes;
    for (const QString& c : caminhos)
        nomes << QFileInfo(c).fileName();
    return nomes;
}

// The name comes without an extension: "promo" gives "promo.json". It is checked before the folder
// is touched, so a refused name creates nothing.
QString NovoLayoutDeEmbalagem(const QString& pasta, const QString& nome)
{
    const QString n = nome.trimmed();
    // The name becomes a path: nothing may lead out of the folder.
    if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(QStringLiteral("..")))
        throw Exception(QStringLiteral("Nome de layout inválido."));
    const QString padrao = GarantirLayoutPadraoEmbalagem(pasta);
    const QString arquivo = QDir(pasta).filePath(n + QStringLiteral(".json"));
    // QFile::copy does not replace an existing file and would return false. Testing for the file
    // first makes an existing layout a normal result instead of an error.
    if (!QFileInfo::exists(arquivo) && !QFile::copy(padrao, arquivo))
        throw Exception(QStringLiteral("Não foi possível gravar o layout ") + arquivo);
    return arquivo;
}

// Left joins let a packaging print even when its product or company is not found; those fields
// then have no joined value to show.
std::optional<TEtiquetaEmbalagem> LerEtiquetaEmbalagem(db::Transacao& tr, qint64 codigo)
{
    db::Consulta q(tr, QStringLiteral("select e.codigo, e.embalagem, e.uni_medida, e.auxiliar, e.quantidade, e.preco, "
                                      "p.descricao as produto, coalesce(emp.fantasia, emp.razao) as empresa "
                                      "from embalagem e left join produto p on p.codigo = e.fk_codpro "
                                      "left join empresa emp on emp.codigo = e.fk_empresa where e.codigo = :codigo"));
    q.param(QStringLiteral("codigo"), codigo).executar();
    if (q.vazia())
        return std::nullopt;
    TEtiquetaEmbalagem e;
    e.codigo = q.campo(QStringLiteral("CODIGO")).comoInteiro();
    e.embalagem = q.campo(QStringLiteral("EMBALAGEM")).comoTexto().trimmed();
    e.uniMedida = q.campo(QStringLiteral("UNI_MEDIDA")).comoTexto().trimmed();
    e.auxiliar = q.campo(QStringLiteral("AUXILIAR")).comoTexto().trimmed();
    e.quantidade = q.campo(QStringLiteral("QUANTIDADE")).comoReal();
    e.preco = q.campo(QStringLiteral("PRECO")).comoMoeda();
    e.produto = q.campo(QStringLiteral("PRODUTO")).comoTexto().trimmed();
    e.empresa = q.campo(QStringLiteral("EMPRESA")).comoTexto().trimmed();
    return e;
}

// The engine asks for each field by name and the callback answers from e, ignoring case and outer
// spaces. The callback holds e by reference, which works because the engine lives only within this
// call.
TRelatorioPreparado PrepararEtiquetaEmbalagem(const QString& layout, const TEtiquetaEmbalagem& e)
{
    TLayoutRelatorio l;
    l.CarregarDoArquivo(layout);
    TMotorRelatorio m;
    m.AoObterValor = [&e](const QString& nome) -> std::optional<QString> {
        const QString n = nome.trimmed().toUpper();
        if (n == QLatin1String("CODIGO"))
            return QString::number(e.codigo);
        if (n == QLatin1String("EMBALAGEM"))
            return e.embalagem;
        if (n == QLatin1String("UNI_MEDIDA"))
            return e.uniMedida;
        if (n == QLatin1String("AUXILIAR"))
            return e.auxiliar;
        // The mask shows up to two decimals and drops them for a whole quantity, while the price
        // below keeps two at all times.
        if (n == QLatin1String("QUANTIDADE"))
            return FormatFloatBR(QStringLiteral(",0.##"), e.quantidade);
        if (n == QLatin1String("PRECO"))
            return FormatFloatBR(QStringLiteral(",0.00"), e.preco);
        if (n == QLatin1String("PRODUTO"))
            return e.produto;
        if (n == QLatin1String("EMPRESA"))
            return e.empresa;
        // No value marks the name as unknown here, which differs from a known field that is empty.
        return std::nullopt;
    };
    return m.Preparar(l);
}

} // namespace kalvo
