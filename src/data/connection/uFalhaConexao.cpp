/*
 * Turns a failure to open the database into a Portuguese text for the operator, filled with the
 * bank, server, port and configuration file in use. TextoDoErroDeConexao first deals with a
 * configuration that is missing or did not read, then looks up the error's first engine code in
 * kPorCodigo. That row either holds the text or leads to a second table: kPorMensagem, chosen by
 * words in the engine's message, or kPorBatida, chosen by a knock on the server's port. The tables
 * are read from top to bottom, so a narrow row must stand above a broader one for the same case.
 */
#include "data/connection/uFalhaConexao.h"

#include "base/Computador.h"
#include "data/connection/uBaterNaPorta.h"
#include "data/connection/uConfigConexao.h"
#include "platform/db/ErroBanco.h"

#include <cstring>

namespace kalvo {

namespace {

// Values a text takes, by letter: B database, A connection file, S subject, V server, P port.
struct Valores {
    QString banco, arquivo, sujeito, servidor, porta;
};

// One pass over %1..%9, so that a value holding "%2" is never replaced again.
QString Formatar(const char16_t* modelo, const char* args, const Valores& v)
{
    const QString m = QString::fromUtf16(modelo);
    QString r;
    r.reserve(m.size() + 64);
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        // The digit picks a letter of args, counted from 1: with "BA", %1 is the bank and %2 the
        // file. A percent sign without a digit after it, or with a number beyond args, is copied
        // as it stands.
        const int k = i + 1 < m.size() ? m[i + 1].digitValue() : -1;
        if (c != u'%' || k < 1 || size_t(k) > std::strlen(args)) {
            r += c;
            continue;
        }
        switch (args[k - 1]) {
        case 'B': r += v.banco; break;
        case 'A': r += v.arquivo; break;
        case 'S': r += v.sujeito; break;
        case 'V': r += v.servidor; break;
        case 'P': r += v.porta; break;
        }
        // Steps onto the digit; the loop's own increment then passes it.
        ++i;
    }
    return r;
}

// Conditions on the configuration, tested by Atende, that let one engine code or knock result have
// different texts.
enum TFiltro { fQualquer, fOrigemArquivo, fOutraOrigem, fEsteComputador, fComServidor, fSemServidor };

// Where a row's text comes from: its own modelo, the engine's message, or a knock on the port. The
// last two leave modelo null, so they must not reach Formatar.
enum TRegra { rTexto, rEntradaSaida, rRede };

// args needs one letter for each number used in modelo, in that order; a letter too few leaves the
// bare %n in the operator's text.
struct TextoPorCodigo {
    intptr_t codigo;
    TFiltro filtro;
    TRegra regra;
    const char16_t* modelo;
    const char* args;
};

// Engine codes and their texts; the first row that matches wins.
const TextoPorCodigo kPorCodigo[] = {
    {335544323, fQualquer, rTexto, u"O arquivo \"%1\" não é um banco do Firebird. Confira o banco no %2.", "BA"},
    {335544344, fQualquer, rEntradaSaida, nullptr, ""},
    {335544734, fQualquer, rEntradaSaida, nullptr, ""},
    {335544379, fQualquer, rTexto,
     u"O banco \"%1\" é de outra versão do Firebird (por exemplo, um banco do Firebird 3 num servidor Firebird 5) e "
     u"precisa ser convertido antes de abrir. Chame o técnico.", "B"},
    {335544472, fOrigemArquivo, rTexto,
     u"O servidor recusou o usuário ou a senha da conexão desta loja (Conexao.dat): a senha foi trocada no servidor "
     u"depois que este computador recebeu o arquivo, ou o arquivo veio de outra instalação. Copie o Conexao.dat de "
     u"outro computador da loja ou chame o técnico.", ""},
    {335544472, fOutraOrigem, rTexto,
     u"O servidor recusou o usuário ou a senha que este computador usa para entrar no banco (Banco.ini). Se a conexão "
     u"desta loja foi protegida, copie o Conexao.dat de outro computador da loja para a pasta do sistema; senão, "
     u"chame o técnico.", ""},
    {335544528, fQualquer, rTexto,
     u"O banco está fechado para manutenção. Espere a manutenção terminar ou chame o técnico.", ""},
    {335544831, fQualquer, rTexto,
     u"%1 só abre bancos da pasta permitida na configuração dele, e \"%2\" está fora dela. Use o apelido do banco ou "
     u"chame o técnico.", "SB"},
    // Linux reports a database file the server may not open as a missing privilege, not an I/O error.
    {335544352, fQualquer, rTexto,
     u"%1 não tem permissão para abrir o arquivo do banco (pasta ou arquivo protegido). Chame o técnico.", "S"},
    {335544375, fQualquer, rRede, nullptr, ""},
    {335544704, fQualquer, rRede, nullptr, ""},
    {335544721, fQualquer, rRede, nullptr, ""},
};

// Each case has two texts because a path is looked for on the server when one is configured and on
// this computer when Servidor is empty, and the advice differs.
struct TextoDeEntradaSaida {
    const char16_t* const* palavras; // none: matches any message
    const char16_t* comServidor;
    const char* argsComServidor;
    const char16_t* semServidor;
    const char* argsSemServidor;
};

// Windows texts (Portuguese and English) and their Linux counterparts (the engine's English texts
// and the system's error texts in English and Portuguese).
const char16_t* const kArquivoFaltando[] = {
    u"encontrar o arquivo", u"encontrar o caminho", u"find the file", u"find the path",
    u"no such file or directory",
    u"arquivo ou diretório inexistente", u"arquivo ou diretório não encontrado",
    u"not a directory", nullptr};
const char16_t* const kArquivoPreso[] = {
    u"sendo usado", u"being used", u"already opened with engine instance", u"resource temporarily unavailable",
    u"recurso temporariamente indisponível", nullptr};
const char16_t* const kAcessoNegado[] = {
    u"acesso negado", u"access is denied", u"permission denied", u"permissão negada", nullptr};
// An empty list rather than a null pointer, because the lookup reads the first entry of palavras
// in each row.
const char16_t* const kNenhuma[] = {nullptr};

const char16_t kPreso[] =
    u"%1 não consegue abrir o arquivo do banco: outro programa o prendeu (outro Firebird, ou um programa que abriu o "
    u"arquivo direto). Feche esse programa ou reinicie o computador do servidor.";
const char16_t kNegado[] =
    u"%1 não tem permissão para abrir o arquivo do banco (pasta ou arquivo protegido). Chame o técnico.";
const char16_t kGenerico[] = u"%1 não conseguiu abrir o arquivo do banco \"%2\".";

// The row with kNenhuma accepts every message and must stay last, or the rows under it would never
// be reached.
const TextoDeEntradaSaida kPorMensagem[] = {
    {kArquivoFaltando,
     u"O servidor %1 não achou o banco \"%2\": esse caminho ou apelido não existe nele. Confira o banco no %3; se o "
     u"arquivo se perdeu, restaure um backup.", "VBA",
     u"Este computador não tem o banco \"%1\": o %2 aponta para um arquivo daqui. Se o banco fica em outro computador, "
     u"informe o servidor (IP) no %2.", "BA"},
    {kArquivoPreso, kPreso, "S", kPreso, "S"},
    {kAcessoNegado, kNegado, "S", kNegado, "S"},
    {kNenhuma, kGenerico, "SB", kGenerico, "SB"},
};

// batida is compared with what BaterNaPortaTCP returned, and filtro then narrows the row by the
// configuration.
struct TextoDeRede {
    int batida; // -1: without a server, no knock
    TFiltro filtro;
    const char16_t* modelo;
    const char* args;
};

// The rows for this computer and for the connection file come before the fQualquer row of the same
// result; in the other order the general text would hide them.
const TextoDeRede kPorBatida[] = {
    {-1, fSemServidor,
     u"O Firebird não está rodando neste computador, e o %1 não aponta outro servidor (o IP está vazio). Se o banco "
     u"fica em outro computador, informe-o no %1; se fica neste, o serviço do Firebird precisa ser iniciado. Chame o "
     u"técnico.", "A"},
    {bpAtendeu, fQualquer,
     u"O computador %1 atende na porta %2, mas a conexão com o banco não completou. Tente de novo; se repetir, "
     u"reinicie o serviço do Firebird no servidor.", "VP"},
    {bpRecusou, fEsteComputador,
     u"O Firebird não está rodando neste computador (porta %1): o serviço dele está parado. Chame o técnico.", "P"},
    {bpRecusou, fQualquer,
     u"O computador %1 respondeu, mas o Firebird não atende na porta %2: o serviço do Firebird está parado nele, ou "
     u"usa outra porta.", "VP"},
    {bpSemResposta, fQualquer,
     u"O computador %1 não respondeu na porta %2: está desligado, fora da rede, ou o firewall dele bloqueia a porta.",
     "VP"},
    {bpNomeDesconhecido, fOrigemArquivo,
     u"O computador \"%1\" não foi encontrado na rede. Confira se o servidor está ligado e na rede (ou na VPN), ou "
     u"chame o técnico que configurou a conexão.", "V"},
    {bpNomeDesconhecido, fQualquer,
     u"O computador \"%1\" não foi encontrado na rede. Confira o nome ou o IP do servidor no Banco.ini.", "V"},
};

bool Atende(TFiltro f, const TConfigConexao& c)
{
    switch (f) {
    case fQualquer: return true;
    case fOrigemArquivo: return c.Origem == ocArquivo;
    case fOutraOrigem: return c.Origem != ocArquivo;
    case fEsteComputador: return ServidorEhEsteComputador(c.Servidor);
    case fComServidor: return !c.Servidor.isEmpty();
    case fSemServidor: return c.Servidor.isEmpty();
    }
    // Reached only by a value outside the enumeration, since the switch returns for each listed
    // one.
    return false;
}

Valores ValoresDe(const TConfigConexao& c)
{
    Valores v;
    v.banco = c.Banco;
    v.arquivo = NomeDoArquivoDaConexao(c);
    // Starts with a capital because the templates that use it as %1 open their sentence with it.
    v.sujeito = c.Servidor.isEmpty() ? QStringLiteral("O Firebird deste computador")
                                     : QStringLiteral("O Firebird do servidor ") + c.Servidor;
    v.servidor = c.Servidor;
    v.porta = QString::number(c.Porta);
    return v;
}

QStringList Palavras(const char16_t* const* lista)
{
    QStringList r;
    // The null entry ends the list; a list without one would be read past its end.
    for (; *lista; ++lista)
        r << QString::fromUtf16(*lista);
    return r;
}

QString TextoDeEntradaSaidaDe(const QString& mensagem, const TConfigConexao& c)
{
    const Valores v = ValoresDe(c);
    for (const auto& linha : kPorMensagem) {
        // Without words the row is taken as it is; otherwise one of its words found in the message
        // is enough.
        if (linha.palavras[0] && !ContemAlgumTexto(mensagem, Palavras(linha.palavras)))
            continue;
        return c.Servidor.isEmpty() ? Formatar(linha.semServidor, linha.argsSemServidor, v)
                                    : Formatar(linha.comServidor, linha.argsComServidor, v);
    }
    return {};
}

} // namespace

bool ContemAlgumTexto(const QString& texto, const QStringList& palavras)
{
    // Empty words are skipped because contains is true for an empty text, which would make every
    // message match.
    for (const QString& p : palavras)
        if (!p.isEmpty() && texto.contains(p, Qt::CaseInsensitive))
            return true;
    return false;
}

// An empty host counts as this computer, as do a dot, localhost and the loopback forms. The test
// only compares text and resolves nothing, so another alias of this machine is not recognised.
bool ServidorEhEsteComputador(const QString& host)
{
    const QString h = host.trimmed();
    if (h.isEmpty() || h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || h == QStringLiteral("::1")
        || h == QStringLiteral(".") || h.startsWith(QStringLiteral("127.")))
        return true;
    return h.compare(NomeDoComputador(), Qt::CaseInsensitive) == 0;
}

bool LoginRecusado(const std::exception& erro)
{
    // An exception of another type gives a null pointer here and the answer is false.
    const auto* e = dynamic_cast<const db::ErroBanco*>(&erro);
    return e && e->tem(335544472);
}

void TextoDeFalhaDeRede(const TConfigConexao& c, QString& texto)
{
    texto.clear();
    // Without a server there is nothing to knock on, and -1 selects the row made for that case.
    // With a server, a result that no row lists leaves the text empty.
    const int batida = c.Servidor.isEmpty() ? -1 : BaterNaPortaTCP(c.Servidor, c.Porta);
    for (const auto& linha : kPorBatida) {
        if (linha.batida == batida && Atende(linha.filtro, c)) {
            texto = Formatar(linha.modelo, linha.args, ValoresDe(c));
            return;
        }
    }
}

void TextoDoErroDeConexao(const std::exception& erro, const TConfigConexao& c, QString& texto)
{
    texto.clear();
    // Both configuration checks come before the exception is looked at, because the texts further
    // down are filled from the configuration and would name a bank or server that was never read.
    if (!ConfigCarregada(c)) {
        texto = QStringLiteral("Não achei o Banco.ini nem o Conexao.dat na pasta do sistema. Sem eles o sistema não "
                               "sabe onde está o banco: copie o arquivo de outro computador da loja ou chame o técnico.");
        return;
    }
    if (c.Leitura != laOk) {
        texto = MensagemDaLeituraDaConexao(c);
        return;
    }
    // Exceptions that are not database errors leave texto empty.
    const auto* e = dynamic_cast<const db::ErroBanco*>(&erro);
    if (!e)
        return;
    const intptr_t codigo = e->primeiro();
    for (const auto& linha : kPorCodigo) {
        // A row with the right code whose filter fails does not end the search. The login code
        // relies on this: its two rows have opposite filters, so exactly one of them fits whatever
        // the origin.
        if (linha.codigo != codigo || !Atende(linha.filtro, c))
            continue;
        switch (linha.regra) {
        case rTexto: texto = Formatar(linha.modelo, linha.args, ValoresDe(c)); return;
        // The I/O codes alone do not tell a missing file from a locked or forbidden one, so the
        // engine's message decides.
        case rEntradaSaida: texto = TextoDeEntradaSaidaDe(e->textoDoMotor(), c); return;
        case rRede: TextoDeFalhaDeRede(c, texto); return;
        }
    }
    // Comes into play when no row took the code: an error classed as a lost server still gets the
    // network text, and others leave texto empty.
    if (e->eh(db::TipoErroBanco::ServidorCaiu))
        TextoDeFalhaDeRede(c, texto);
}

} // namespace kalvo
