// The login's reads and checks: lists, brand texts, password, register permission, the
// company and terminal rows the module stands on.

#include "data/services/uAcessoDados.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/db/ConsultaDados.h"

namespace kalvo {

namespace {

// Decides whether a user may enter and with which rights, and supplies what the login needs around
// that decision. ConferirAcesso drives it: it loads the user, checks the password, then the
// register permission, and reads the registry rights only for someone who passed all of these. The
// rights queries open short read transactions of their own. The phrases, company and terminal come
// from datasets shared through Dados, so their open state and current row outlast the call.
// PosicionarEmpresaDoAcesso and ComputadorCadastrado need Dados to exist already.
const QString kArea = QStringLiteral("Acesso");

// Senha holds the stored form, which is compared with the output of Crypt and not with typed text.
struct TUsuarioLido {
    int Codigo = 0;
    QString Login;
    QString Senha;
    QString Supervisor;
};

// An inactive user and an unknown code both give false, and `aUsuario` is then left as it was.
bool LerUsuario(int aCodigo, TUsuarioLido& aUsuario)
{
    db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
    db::Consulta q(tr, QStringLiteral("select CODIGO, LOGIN, SENHA, ATIVO, SUPERVISOR from USUARIOS "
                                      "where CODIGO = :COD and ATIVO = 'S'"));
    q.param(QStringLiteral("COD"), aCodigo);
    q.executar();
    if (q.vazia())
        return false;
    aUsuario.Codigo = int(q.campo(QStringLiteral("CODIGO")).comoInteiro());
    aUsuario.Login = q.campo(QStringLiteral("LOGIN")).comoTexto();
    aUsuario.Senha = q.campo(QStringLiteral("SENHA")).comoTexto();
    aUsuario.Supervisor = q.campo(QStringLiteral("SUPERVISOR")).comoTexto();
    tr.commit();
    return true;
}

bool PodeUsarOCaixa(int aCodigo)
{
    db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
    // The condition on t.TELA drops rows without a matching screen, so the left join acts as an
    // inner one. No rights row means no permission.
    db::Consulta q(tr, QStringLiteral("select p.VISUALIZAR from PEMISSOES p left join TELAS t on t.CODIGO = p.FKTELA "
                                      "where p.FKUSUARIO = :id and t.TELA = :tela"));
    q.param(QStringLiteral("id"), aCodigo).param(QStringLiteral("tela"), TelaDoCaixa());
    q.executar();
    const bool pode = !q.vazia() && q.campo(0).comoTexto() == QLatin1String("S");
    tr.commit();
    return pode;
}

// The user's "include" right on a registry form: a rights row of a screen that opens it.
bool PodeIncluirNaTela(int aCodigo, const QString& aForm)
{
    db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
    // INCLUIR = 'S' is already in the filter, so finding a row is the answer. Several screens may
    // share one GRUPO, and a right on any of them is enough.
    db::Consulta q(tr, QStringLiteral("select first 1 p.INCLUIR from PEMISSOES p join TELAS t on t.CODIGO = p.FKTELA "
                                      "where p.FKUSUARIO = :id and t.GRUPO = :form and p.INCLUIR = 'S'"));
    q.param(QStringLiteral("id"), aCodigo).param(QStringLiteral("form"), aForm);
    q.executar();
    const bool pode = !q.vazia();
    tr.commit();
    return pode;
}

} // namespace

// Without the data module both lists come back empty instead of an exception, unlike
// LerFrasesAcesso.
TListasAcesso LerListasAcesso()
{
    TListasAcesso r;
    if (!Dados)
        return r;
    db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
    db::Consulta empresas(tr, QStringLiteral("select CODIGO, FANTASIA, MULTI_IDIOMA from EMPRESA order by FANTASIA"));
    empresas.executar();
    for (; !empresas.eof(); empresas.proximo())
        r.Empresas.push_back({int(empresas.campo(QStringLiteral("CODIGO")).comoInteiro()),
                              empresas.campo(QStringLiteral("FANTASIA")).comoTexto()});
    db::Consulta usuarios(tr, QStringLiteral("select CODIGO, LOGIN from USUARIOS where ATIVO = 'S'"));
    usuarios.executar();
    for (; !usuarios.eof(); usuarios.proximo())
        r.Usuarios.push_back({int(usuarios.campo(QStringLiteral("CODIGO")).comoInteiro()),
                              usuarios.campo(QStringLiteral("LOGIN")).comoTexto()});
    tr.commit();
    return r;
}

TFrasesAcesso LerFrasesAcesso()
{
    if (!Dados)
        throw Exception(QStringLiteral("sem o modulo de dados"));
    // The shared dataset is opened only if it is closed, so the texts are those of its last
    // opening.
    auto& c = Dados->qryParametro();
    if (!c.ativo())
        c.abrir();
    // An empty parameter table gives empty texts, so no field is read from a row that does not
    // exist.
    auto texto = [&](const char* coluna) {
        return c.vazio() ? QString() : c.campo(QString::fromLatin1(coluna)).comoTexto().trimmed();
    };
    TFrasesAcesso r;
    r.Frase = texto("SUB_TITULO_SISTEMA");
    if (r.Frase.isEmpty())
        r.Frase = texto("TITULO_SISTEMA");
    r.Autor = texto("CONTATO");
    r.Fone = texto("FONE1");
    return r;
}

// Compares the password as typed and then, unless the user's SENHA_CASO is "S", once more in upper
// case. Typed "abc" is tried as "abc" and then as "ABC".
bool ConferirSenhaUsuario(int aCodigo, const QString& aSenhaGravada, const QString& aSenhaDigitada)
{
    if (!Dados)
        return false;
    if (Dados->Crypt(QStringLiteral("C"), aSenhaDigitada) == aSenhaGravada)
        return true;
    bool sensivel = false;
    try {
        db::Transacao tr(Dados->Conexao(), db::OpcoesTransacao::Leitura());
        db::Consulta q(tr, QStringLiteral("select SENHA_CASO from USUARIOS where CODIGO = :COD"));
        q.param(QStringLiteral("COD"), aCodigo);
        q.executar();
        sensivel = !q.vazia() && q.campo(0).comoTexto().trimmed().toUpper() == QLatin1String("S");
        tr.commit();
    } catch (const std::exception& e) {
        LogErro(kArea, QStringLiteral("Nao consegui ler a marca do caso da senha"), MensagemDe(e));
    }
    if (sensivel)
        return false;
    return Dados->Crypt(QStringLiteral("C"), aSenhaDigitada.toUpper()) == aSenhaGravada;
}

// These names are data as well: this one is matched against TELAS.TELA and the two registry forms
// against TELAS.GRUPO. Changing a text here without changing the rows makes the permission queries
// find nothing.
QString TelaDoCaixa() { return QStringLiteral("MnKalvo"); }
QString TelaDoCadastroDeProduto() { return QStringLiteral("FrmCadProduto"); }
QString TelaDoCadastroDePessoa() { return QStringLiteral("frmCadPessoa"); }

TConferenciaAcesso ConferirAcesso(int aCodigo, const QString& aSenhaDigitada)
{
    if (!Dados)
        throw Exception(QStringLiteral("O sistema não está ligado ao banco de dados."));
    TConferenciaAcesso r;
    // A code of 0 or below returns the default result without a query.
    if (aCodigo <= 0)
        return r;
    TUsuarioLido u;
    if (!LerUsuario(aCodigo, u)) {
        r.Resultado = raNaoEncontrado;
        return r;
    }
    // Filled before the password is checked, so a refused login also carries the code, login and
    // supervisor flag; callers must go by Resultado. Being supervisor does not skip the register
    // check.
    r.Codigo = u.Codigo;
    r.Login = u.Login;
    r.Supervisor = u.Supervisor == QLatin1String("S");
    if (!ConferirSenhaUsuario(u.Codigo, u.Senha, aSenhaDigitada))
        r.Resultado = raSenhaIncorreta;
    else if (!PodeUsarOCaixa(u.Codigo))
        r.Resultado = raNaoECaixa;
    else {
        r.Resultado = raEntra;
        r.LiberaProduto = PodeIncluirNaTela(u.Codigo, TelaDoCadastroDeProduto());
        r.LiberaPessoa = PodeIncluirNaTela(u.Codigo, TelaDoCadastroDePessoa());
    }
    return r;
}

// Closing and reopening makes the dataset read the table again before it moves to the chosen
// company.
void PosicionarEmpresaDoAcesso(int aEmpresa)
{
    auto& empresa = Dados->qryEmpresa();
    empresa.fechar();
    empresa.abrir();
    empresa.localizar(QStringLiteral("CODIGO"), aEmpresa);
}

// The name is set while the dataset is closed so that the reopening uses it. When found, the
// shared dataset stays on that terminal's row.
bool ComputadorCadastrado(const QString& aNome)
{
    auto& t = Dados->qryTerminal();
    t.fechar();
    t.param(QStringLiteral("nome"), aNome);
    t.abrir();
    return t.localizar(QStringLiteral("NOME"), aNome);
}

} // namespace kalvo
