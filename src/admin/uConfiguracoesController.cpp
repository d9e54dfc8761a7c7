/*
 * Checks fiscal codes and scale-label settings, and saves edits made on a set of configuration
 * datasets in one transaction. A snapshot of the field texts is the baseline: Alteracoes compares
 * the datasets in edit mode with it, and saving, logging and restoring all work from the resulting
 * list. Labels must be registered before changes are asked for, and the snapshot taken after the
 * datasets open and before editing starts. Gravar commits first, then brings the local copy, the
 * snapshot and the shared datasets up to date; a failure rolls back and puts the edits back. The
 * check functions keep no state and Gravar does not call them.
 */
#include "admin/uConfiguracoesController.h"
#include "admin/uDmConfiguracoes.h"

#include "base/Excecoes.h"
#include "data/localmode/uPoliticaLocal.h"
#include "data/module/uDados.h"
#include "data/module/uNomesSql.h"
#include "data/services/uConjuntosDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace kalvo {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// Accepts ASCII 0 to 9 only, so digits of other scripts fail. An empty string passes, which is why
// callers test the length themselves.
bool SoDigitos(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Whole numbers "a-b" or "a" of two digits, as the code lists give them.
bool NaFaixa(const QString& codigo, std::initializer_list<std::pair<int, int>> faixas)
{
    // The length test keeps "5" out while "05" goes on as 5; the digit test makes sure toInt
    // cannot fail.
    if (codigo.size() != 2 || !SoDigitos(codigo))
        return false;
    const int n = codigo.toInt();
    for (const auto& [de, ate] : faixas)
        if (n >= de && n <= ate)
            return true;
    return false;
}

// Splits the code into one origin digit and a two-digit CST: "041" is origin 0 with "41" and
// passes, "941" fails on the origin and "042" on the list.
bool CstIcms(const QString& c)
{
    static const QStringList cst{U("00"), U("02"), U("10"), U("15"), U("20"), U("30"), U("40"), U("41"),
                                 U("50"), U("51"), U("53"), U("60"), U("61"), U("70"), U("90")};
    return c.size() == 3 && c[0] >= u'0' && c[0] <= u'8' && cst.contains(c.mid(1));
}

bool Csosn(const QString& c)
{
    static const QStringList v{U("101"), U("102"), U("103"), U("201"), U("202"),
                               U("203"), U("300"), U("400"), U("500"), U("900")};
    return v.contains(c);
}

// Ties a settings column to its test and to the text shown when the test fails. aceito is a plain
// function pointer, so lambdas placed here cannot capture anything.
struct CodigoFiscal {
    const char* campo;
    bool (*aceito)(const QString&);
    const char* recusa; // %1: the code
};

// RecusaDoCodigoFiscal looks the column up here and stops at the first match, so a column needs a
// single entry. The count in the array type must grow with the list.
const std::array<CodigoFiscal, 9> kCodigos{{
    {"CFOP", [](const QString& c) { return c.size() == 4 && c.startsWith(u'5'); },
     "O CFOP dentro do estado tem 4 dígitos e começa com 5."},
    {"CFOP_EXTERNO", [](const QString& c) { return c.size() == 4 && c.startsWith(u'6'); },
     "O CFOP para outro estado tem 4 dígitos e começa com 6."},
    {"CSOSN", Csosn, "O CSOSN %1 não existe na NF-e. Os que existem: 101, 102, 103, 201, 202, 203, 300, 400, 500 e 900."},
    {"CSOSN_EXTERNO", Csosn,
     "O CSOSN %1 não existe na NF-e. Os que existem: 101, 102, 103, 201, 202, 203, 300, 400, 500 e 900."},
    {"CST_ICMS", CstIcms,
     "O CST do ICMS leva a origem (0 a 8) na frente de um CST que a NF-e aceita: 000, 041, 060... O %1 não existe."},
    {"CST_EXTERNO", CstIcms,
     "O CST do ICMS leva a origem (0 a 8) na frente de um CST que a NF-e aceita: 000, 041, 060... O %1 não existe."},
    {"CST_ENTRADA", [](const QString& c) { return NaFaixa(c, {{1, 9}, {49, 56}, {60, 67}, {70, 75}, {98, 99}}); },
     "O CST %1 de PIS e COFINS não existe na NF-e."},
    {"CST_SAIDA", [](const QString& c) { return NaFaixa(c, {{1, 9}, {49, 56}, {60, 67}, {70, 75}, {98, 99}}); },
     "O CST %1 de PIS e COFINS não existe na NF-e."},
    {"CST_IPI", [](const QString& c) { return NaFaixa(c, {{0, 5}, {49, 55}, {99, 99}}); },
     "O CST %1 do IPI não existe na NF-e."},
}};

} // namespace

bool CampoSecreto(const QString& aCampo)
{
    // The names below are in capitals, so the column is raised to capitals before comparing. The
    // IDTOKEN exception has to come first, since the TOKEN test would catch it.
    const QString c = aCampo.toUpper();
    // The CSC id is the number the tax portal shows, not a secret.
    if (c == QLatin1String("IDTOKEN"))
        return false;
    // TOKEN, SECRET and CHAVE anywhere too: TOKEN_COSMOS and the like would otherwise go in clear.
    for (const char* parte : {"SENHA", "TOKEN", "SECRET", "CHAVE"})
        if (c.contains(QLatin1String(parte)))
            return true;
    for (const char* nome : {"CSRT", "NFSE_WS_FRASE", "CODIGO_ATIVACAO"})
        if (c == QLatin1String(nome))
            return true;
    return c.startsWith(QLatin1String("NFSE_WS_CHAVE"));
}

QString ValorParaLog(const QString& aCampo, const QString& aValor)
{
    // Emptiness is tested before secrecy, so the log shows that a password was set or cleared
    // without showing its text.
    if (aValor.isEmpty())
        return QStringLiteral("(vazio)");
    return CampoSecreto(aCampo) ? QStringLiteral("***") : aValor;
}

// Gives 0 to 999, or -1 when the text is blank, longer than three characters or not all digits.
// Leading zeros are dropped: "001" gives 1.
int NumeroDaSerie(const QString& aSerie)
{
    const QString s = aSerie.trimmed();
    if (s.isEmpty() || s.size() > 3 || !SoDigitos(s))
        return -1;
    return s.toInt();
}

// An empty result means no objection. That is also the answer for a blank code and for a column
// without an entry in kCodigos.
QString RecusaDoCodigoFiscal(const QString& aCampo, const QString& aCodigo)
{
    const QString codigo = aCodigo.trimmed();
    if (codigo.isEmpty())
        return {};
    for (const auto& k : kCodigos)
        if (aCampo.compare(QLatin1String(k.campo), Qt::CaseInsensitive) == 0)
        {
            if (k.aceito(codigo))
                return {};
            const QString texto = U(k.recusa);
            // Some messages have no %1, and QString::arg warns at run time when there is no place
            // marker to fill.
            return texto.contains(QLatin1String("%1")) ? texto.arg(codigo) : texto;
        }
    return {};
}

// An empty result means the value fits. The fraction is cut off, and anything below 1 takes the
// default: position 8, length 5, ending at digit 12. Position 10 with length 5 would end at 14 and
// is refused.
QString RecusaDaEtiquetaDaBalanca(double aPosicao, double aTamanho)
{
    qint64 inicio = qint64(aPosicao);
    qint64 tamanho = qint64(aTamanho);
    if (inicio < 1)
        inicio = 8;
    if (tamanho < 1)
        tamanho = 5;
    // Both ends count, hence the minus one: a start at 9 with 5 digits ends exactly at 13 and
    // still fits.
    const qint64 fim = inicio + tamanho - 1;
    if (inicio <= 13 && tamanho <= 13 && fim <= 13)
        return {};
    return U("O valor da etiqueta da balança não cabe nos 13 dígitos do código: começa no %1 e tem %2 dígitos "
             "(iria até o %3).")
        .arg(inicio)
        .arg(tamanho)
        .arg(fim);
}

namespace {

const QString kArea = QStringLiteral("Configuracao");

// Key shared by the labels and the snapshot, for example "CONFIG.CAMPO". Capitals on both sides
// make lookups independent of how the caller or the database writes the names.
QString Chave(const QString& tabela, const QString& campo) { return tabela.toUpper() + u'.' + campo.toUpper(); }

// Empty for null, else the column's text form.
QString Texto(const db::Campo& c) { return c.nulo() ? QString() : c.comoTexto(); }

// The comparison is case sensitive, so callers pass names in capitals. The pointer leads into the
// vector and is good only while that vector lives unchanged.
const TAlteracaoConfig* Achar(const std::vector<TAlteracaoConfig>& alt, const char* tabela, const char* campo)
{
    for (const auto& a : alt)
        if (a.Tabela == QLatin1String(tabela) && a.Campo == QLatin1String(campo))
            return &a;
    return nullptr;
}

// Matches by dataset address, not by table name.
bool TemAlteracaoEm(const std::vector<TAlteracaoConfig>& alt, const db::ConsultaDados* q)
{
    return std::any_of(alt.begin(), alt.end(), [q](const TAlteracaoConfig& a) { return a.Consulta == q; });
}

// Keeps null as null, so an unset field is not written as 0.
QVariant Inteiro(const db::Campo& c) { return c.nulo() ? QVariant() : QVariant(c.comoInteiro()); }

} // namespace

TConfiguracoesController::TConfiguracoesController(TDmConfiguracoes& aDados) : FDados(aDados) {}

TConfiguracoesController::~TConfiguracoesController() = default;

// A label does more than name a field: Alteracoes skips fields without one, so an edit there is
// not reported and cannot by itself cause its dataset to be saved.
void TConfiguracoesController::RegistrarRotulo(const QString& aTabela, const QString& aCampo, const QString& aRotulo)
{
    FRotulos.insert(Chave(aTabela, aCampo), aRotulo);
}

QString TConfiguracoesController::Rotulo(const QString& aTabela, const QString& aCampo) const
{
    return FRotulos.value(Chave(aTabela, aCampo), aCampo);
}

// Taking it in the middle of an edit would turn the edited values into the baseline and hide them
// from Alteracoes.
void TConfiguracoesController::TirarRetrato()
{
    FRetrato.clear();
    for (auto* q : FDados.Consultas()) {
        // A dataset without a row leaves no entries, so its fields later compare against empty
        // text.
        if (!q->ativo() || q->vazio())
            continue;
        const QString tabela = FDados.TabelaDe(q);
        for (int i = 0; i < q->quantidadeDeCampos(); ++i) {
            const db::Campo& c = q->campo(i);
            if (c.tipo() != db::TipoCampo::Bytes)
                FRetrato.insert(Chave(tabela, c.nome()), Texto(c));
        }
    }
}

void TConfiguracoesController::ConsolidarEdicao() { FDados.ConsolidarEdicao(); }

// Computes the list afresh on each call from the datasets in edit mode; nothing is cached. Null
// and empty text count as equal, so clearing a field that was null is no change. A field typed
// over and then set back to its old text drops out too.
std::vector<TAlteracaoConfig> TConfiguracoesController::Alteracoes() const
{
    std::vector<TAlteracaoConfig> r;
    for (auto* q : FDados.Consultas()) {
        if (!q->ativo() || !q->editando())
            continue;
        const QString tabela = FDados.TabelaDe(q);
        for (int i = 0; i < q->quantidadeDeCampos(); ++i) {
            const db::Campo& c = q->campo(i);
            const QString chave = Chave(tabela, c.nome());
            // Raw bytes have no text to compare or log.
            if (c.tipo() == db::TipoCampo::Bytes || !FRotulos.contains(chave))
                continue;
            const QString de = FRetrato.value(chave);
            const QString para = Texto(c);
            if (de != para)
                r.push_back({q, tabela, c.nome().toUpper(), FRotulos.value(chave), de, para});
        }
    }
    return r;
}

bool TConfiguracoesController::TemAlteracao() const { return !Alteracoes().empty(); }

void TConfiguracoesController::Descartar()
{
    for (auto* q : FDados.Consultas())
        if (q->ativo() && q->editando())
            q->cancelar();
}

// Brings dependent fields into line before saving. It writes straight to the datasets, so a list
// of changes taken earlier is out of date afterwards.
void TConfiguracoesController::Ajustar(const std::vector<TAlteracaoConfig>& aAlteracoes)
{
    auto& t = FDados.Terminal();
    if (TemAlteracaoEm(aAlteracoes, &t) && t.ativo() && t.editando()) {
        db::Campo* meia = t.acharCampo(QStringLiteral("MEIAFOLHA"));
        db::Campo* tipo = t.acharCampo(QStringLiteral("TIPOFECHAMENTO"));
        // Half a sheet exists only for the first closing report.
        if (meia && tipo && meia->comoTexto() == QStringLiteral("S") && tipo->comoTexto().trimmed() != QStringLiteral("0"))
            meia->definir(QVariant(QStringLiteral("N")));
    }
    if (const auto* a = Achar(aAlteracoes, "VENDAS_PARAMETROS", "TIPO_EMISSAO")) {
        auto& p = *a->Consulta;
        // Type 1 empties the serial number column and type 4 the path column; other types leave
        // both as they are. This happens only when the type itself changed.
        const QString tipo = a->Para.trimmed();
        // The certificate kind not chosen must not linger.
        const char* vazia = tipo == QStringLiteral("1") ? "NUMEROSERIECERTFICADO"
                            : tipo == QStringLiteral("4") ? "CAMINHO_CERTIFICADO"
                                                          : nullptr;
        if (vazia)
            if (db::Campo* c = p.acharCampo(QLatin1String(vazia)))
                c->limpar();
    }
}

// Copies the two scale-label fields to the rows of the other companies. It runs on the
// connection's default transaction, so Gravar calls it between its start and its commit and the
// copies stand or fall with the main row.
void TConfiguracoesController::EspalharEtiqueta()
{
    auto& p = FDados.Parametros();
    LogPasso(kArea, QStringLiteral("gravar"), QStringLiteral("etiqueta da balanca nas outras empresas"));
    db::Consulta u(*FDados.Conexao().transacaoPadrao(),
                   QStringLiteral("update VENDAS_PARAMETROS set BAL_POS_VALOR = :P, BAL_TAM_VALOR = :T where EMPRESA <> :EMP"));
    u.param(QStringLiteral("P"), Inteiro(p.campo(QStringLiteral("BAL_POS_VALOR"))));
    u.param(QStringLiteral("T"), Inteiro(p.campo(QStringLiteral("BAL_TAM_VALOR"))));
    u.param(QStringLiteral("EMP"), FDados.IdEmpresa());
    u.executar();
    LogInfo(kArea, QStringLiteral("etiqueta da balanca espalhada"),
            QStringLiteral("%1 outra(s) empresa(s)").arg(u.linhasAfetadas()));
}

// Returns how many labelled fields changed, 0 when there was nothing to save. Throws when a
// transaction is already open or when saving fails.
int TConfiguracoesController::Gravar()
{
    ConsolidarEdicao();
    if (Alteracoes().empty())
        return 0;
    Ajustar(Alteracoes());
    // Asked again because Ajustar may have added changes or undone some. This list drives the rest
    // of the method.
    const auto alt = Alteracoes();
    db::Conexao& c = FDados.Conexao();
    // Joining a transaction begun elsewhere would let the commit or rollback below settle that
    // other work as well.
    if (c.emTransacao())
        throw Exception(QStringLiteral("Outra operação ainda está em andamento no banco. Feche a tela que ficou aberta "
                                       "e grave as configurações de novo."));
    const TInicioPasso inicio = LogInicio(kArea, QStringLiteral("gravar"));
    try {
        c.iniciarTransacao();
        for (auto* q : FDados.Consultas()) {
            if (!q->ativo() || !q->editando())
                continue;
            // In edit mode but with no labelled change: the edit is dropped rather than written.
            if (!TemAlteracaoEm(alt, q)) {
                q->cancelar();
                continue;
            }
            if (q == &FDados.Parametros()) {
                const auto* senha = Achar(alt, "VENDAS_PARAMETROS", "EMAILSENHA");
                // Only a newly typed password goes through Crypt; an unchanged one already holds
                // its stored form and would be converted twice. A blank one is saved as it is. The
                // list keeps the typed text, so Restaurar can put that back after a failure.
                if (senha && !senha->Para.trimmed().isEmpty()) {
                    if (!Dados)
                        throw Exception(QStringLiteral("O módulo de dados não está aberto."));
                    q->campo(QStringLiteral("EMAILSENHA")).definir(QVariant(Dados->Crypt(QStringLiteral("C"), senha->Para)));
                }
            }
            LogPasso(kArea, QStringLiteral("gravar"), FDados.TabelaDe(q));
            q->gravar();
        }
        if (Achar(alt, "VENDAS_PARAMETROS", "BAL_POS_VALOR") || Achar(alt, "VENDAS_PARAMETROS", "BAL_TAM_VALOR"))
            EspalharEtiqueta();
        c.confirmarTransacao();
    } catch (const std::exception& e) {
        // The failure may have come from starting the transaction, so there may be none to undo.
        if (c.emTransacao())
            c.desfazerTransacao();
        LogErro(kArea, QStringLiteral("gravar"), MensagemDaExcecao(e));
        Restaurar(alt);
        // Restaurar handles its own exceptions, so this passes on the original error.
        throw;
    }
    // Logged after the commit, so values that were rolled back are not reported as changed.
    for (const auto& a : alt)
        LogInfo(kArea, QStringLiteral("alterou"),
                QStringLiteral("%1 (%2.%3): %4 -> %5")
                    .arg(a.Rotulo, a.Tabela, a.Campo, ValorParaLog(a.Campo, a.De), ValorParaLog(a.Campo, a.Para)));
    LogFim(kArea, QStringLiteral("gravar"), QStringLiteral("%1 alteracao(oes)").arg(alt.size()), inicio);
    // When Dados uses this same connection the rows are already there and a second update would be
    // pointless.
    if (Dados && &Dados->Conexao() != &c)
        CopiarParaACopia(alt);
    // The saved values become the baseline for the next edit.
    TirarRetrato();
    ReleituraCompartilhada(alt);
    return int(alt.size());
}

// Gives the user the edits back after a failed save. The order matters: discard, reopen, take the
// snapshot of the stored values, then write the edits, so that they count as changes again and
// Gravar can be retried. The dataset pointers in the list are used after Reabrir, which must
// therefore keep the same objects.
void TConfiguracoesController::Restaurar(const std::vector<TAlteracaoConfig>& aAlteracoes) noexcept
{
    try {
        Descartar();
        FDados.Reabrir();
        TirarRetrato();
        for (const auto& a : aAlteracoes) {
            auto& q = *a.Consulta;
            if (!q.editando())
                q.editar();
            auto& campo = q.campo(a.Campo);
            // For example, 12.5 is put back as 12,5.
            QString texto = a.Para;
            // The text form writes decimals with a point; typed back, a point groups thousands.
            if (campo.tipo() == db::TipoCampo::Decimal || campo.tipo() == db::TipoCampo::Real)
                texto.replace(u'.', u',');
            if (texto.isEmpty())
                campo.limpar();
            else
                campo.definir(QVariant(texto));
        }
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("restaurar a edicao"), MensagemDaExcecao(e));
    }
}

// Repeats the saved changes on the connection held by Dados. The main save is already committed,
// so trouble here ends in a warning and does not reach the caller.
void TConfiguracoesController::CopiarParaACopia(const std::vector<TAlteracaoConfig>& aAlteracoes) noexcept
{
    db::Conexao& copia = Dados->Conexao();
    if (copia.emTransacao()) {
        LogAviso(kArea, QStringLiteral("gravado no servidor"),
                 QStringLiteral("a copia espera a descida: outra operacao em andamento nela"));
        return;
    }
    try {
        copia.iniciarTransacao();
        for (auto* q : FDados.Consultas()) {
            const QString tabela = FDados.TabelaDe(q);
            const int i = IndiceDaTabelaLocal(tabela);
            // Only tables whose policy is dlSoLocal are written here. The test for a negative
            // index must come before the array access.
            if (!q->ativo() || q->vazio() || i < 0 || PoliticaLocal()[size_t(i)].Destino != dlSoLocal)
                continue;
            QStringList colunas;
            for (const auto& a : aAlteracoes)
                if (a.Consulta == q)
                    colunas << a.Campo;
            if (colunas.isEmpty())
                continue;
            const QString chave = NomeSqlConferido(FDados.ChaveDe(q), QStringLiteral("coluna"));
            QStringList sets;
            // Builds numbered parameters: two columns give "A = :P0, B = :P1". Names cannot be
            // bound as parameters, so they go through NomeSqlConferido before entering the SQL
            // text.
            for (int k = 0; k < colunas.size(); ++k)
                sets << QStringLiteral("%1 = :P%2").arg(NomeCitado(NomeSqlConferido(colunas[k], QStringLiteral("coluna"))))
                            .arg(k);
            db::Consulta u(*copia.transacaoPadrao(),
                           QStringLiteral("update %1 set %2 where %3 = :K_")
                               .arg(NomeCitado(NomeSqlConferido(tabela, QStringLiteral("tabela"))), sets.join(u", "),
                                    NomeCitado(chave)));
            // Values come from the dataset, not from the text in the list, so they keep their type
            // and the password goes over in its converted form. The numbering must follow the loop
            // above.
            for (int k = 0; k < colunas.size(); ++k)
                u.param(QStringLiteral("P%1").arg(k), q->campo(colunas[k]).valor());
            u.param(QStringLiteral("K_"), q->campo(chave).valor());
            u.executar();
            LogInfo(kArea, QStringLiteral("gravado no servidor e na copia"), tabela + QStringLiteral(": ") + colunas.join(u','));
        }
        copia.confirmarTransacao();
    } catch (const std::exception& e) {
        if (copia.emTransacao())
            copia.desfazerTransacao();
        LogAviso(kArea, QStringLiteral("gravado no servidor"),
                 QStringLiteral("a copia espera a descida: ") + MensagemDaExcecao(e));
    }
}

// Rereads the datasets other screens share through Dados, so they see the new values without a
// restart. Each one has its own try, so one failure does not stop the rest.
void TConfiguracoesController::ReleituraCompartilhada(const std::vector<TAlteracaoConfig>& aAlteracoes) noexcept
{
    if (!Dados)
        return;
    QSet<QString> tabelas;
    for (const auto& a : aAlteracoes)
        tabelas.insert(a.Tabela);
    struct Compartilhado {
        const char* tabela;
        const char* nome;
        // A function rather than a reference, so the dataset is fetched only when its table
        // changed and from the Dados in place at that moment.
        db::ConsultaDados& (*conjunto)();
    };
    static const Compartilhado lista[] = {
        {"EMPRESA", "qryEmpresa", []() -> db::ConsultaDados& { return Dados->qryEmpresa(); }},
        {"VENDAS_PARAMETROS", "qryConfig", []() -> db::ConsultaDados& { return Dados->qryConfig(); }},
        {"CONFIG", "qryParametro", []() -> db::ConsultaDados& { return Dados->qryParametro(); }},
        {"RESPONSAVEL_TECNICO", "qryRespTecnico", []() -> db::ConsultaDados& { return Dados->qryRespTecnico(); }},
        {"SPED_CONFIG", "qrySped_Config", []() -> db::ConsultaDados& { return Dados->Conjuntos().qrySped_Config; }},
        {"VENDAS_TERMINAIS", "qryTerminal", []() -> db::ConsultaDados& { return Dados->qryTerminal(); }},
    };
    for (const auto& s : lista) {
        if (!tabelas.contains(QLatin1String(s.tabela)))
            continue;
        // Another computer's row is not the one this program keeps open.
        if (QLatin1String(s.tabela) == QLatin1String("VENDAS_TERMINAIS")
            && FDados.NomeTerminal().trimmed().compare(TDados::Getcomputer().trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const QString nome = QLatin1String(s.nome);
        try {
            db::ConsultaDados& q = s.conjunto();
            // Refreshing now could throw away what another screen is editing, so the old value
            // stays for the time being.
            if (q.editando()) {
                LogAviso(kArea, QStringLiteral("consulta global em edicao"),
                         nome + QStringLiteral(" fica com o valor antigo ate a tela que a edita fechar"));
                continue;
            }
            // A closed dataset is left closed.
            if (q.ativo())
                q.atualizar();
        } catch (const std::exception& e) {
            LogErro(kArea, QStringLiteral("reler ") + nome, MensagemDaExcecao(e));
        }
    }
}

} // namespace kalvo
