/*
 * Binds two detail queries, contacts and special sizes, to the person row of the registry form.
 * The Preparar functions install SQL and handlers once, and AbrirDetalheDaPessoa must be called
 * again whenever the person changes, because the code is a plain parameter. New rows read the
 * person's code from the live row, which is why IncluirNoDetalhe has a person still in edit
 * checked and posted before it starts one.
 */
#include "people/uDetalhesCadPessoa.h"

#include "base/Excecoes.h"
#include "data/module/uDados.h"
#include "log/uLogOperacao.h"
#include "platform/db/ConsultaDados.h"

#include <QDateTime>

namespace kalvo {

namespace {

// A closed or empty person query gives 0 instead of reading a field of a row that is not there.
qint64 CodigoDaPessoa(const db::ConjuntoDados& pessoa)
{
    return pessoa.ativo() && !pessoa.vazio() ? pessoa.campo(QStringLiteral("CODIGO")).comoInteiro() : 0;
}

} // namespace

void PrepararContatosDaPessoa(TDados& dados, db::ConsultaDados& q, const db::ConjuntoDados& pessoa)
{
    q.definirNome(QStringLiteral("qryContatos"));
    q.definirSql(
        QStringLiteral("select * from PESSOA_CONTATO where FK_PESSOA = :CODIGO order by DATA_HORA desc, CODIGO"));
    q.definirAtualizacao(QStringLiteral("PESSOA_CONTATO"), {QStringLiteral("CODIGO")});
    // Both references are kept inside the handler, so dados and pessoa must outlive q. The
    // person's code is read when the contact is started, not when the query is prepared.
    q.aoNovoRegistro = [&dados, &pessoa](db::ConjuntoDados& c) {
        c.campo(QStringLiteral("FK_PESSOA")).definir(CodigoDaPessoa(pessoa));
        c.campo(QStringLiteral("DATA_HORA")).definir(QDateTime::currentDateTime());
        c.campo(QStringLiteral("FK_USUARIO")).definir(dados.idUsuario);
        c.campo(QStringLiteral("FK_EMPRESA")).definir(dados.idEmpresa);
    };
    // Only an insert takes a number; an edited contact keeps its CODIGO, which is the key of the
    // update.
    q.antesDeGravar = [&dados](db::ConjuntoDados& c) {
        if (c.estado() == db::EstadoDados::Inserindo)
            c.campo(QStringLiteral("CODIGO"))
                .definir(dados.Numerador(QStringLiteral("PESSOA_CONTATO"), QStringLiteral("CODIGO")));
    };
    q.depoisDeGravar = [&dados](db::ConjuntoDados&) { dados.ComitarConexao(); };
}

void PrepararTamanhosDaPessoa(TDados& dados, db::ConsultaDados& q, const db::ConjuntoDados& pessoa)
{
    q.definirNome(QStringLiteral("qrytamanho"));
    q.definirSql(QStringLiteral("select * from TAM_ESPECIAL where FKCLIENTE = :CODIGO order by TAMANHO"));
    // The three columns together identify a row, as one customer may have several sizes and
    // models.
    q.definirAtualizacao(QStringLiteral("TAM_ESPECIAL"),
                         {QStringLiteral("FKCLIENTE"), QStringLiteral("TAMANHO"), QStringLiteral("MODELO_PREF")});
    // The owner is filled in at the post, so it is the code the person has at that moment. Edited
    // rows keep theirs.
    q.antesDeGravar = [&pessoa](db::ConjuntoDados& t) {
        if (t.estado() == db::EstadoDados::Inserindo)
            t.campo(QStringLiteral("FKCLIENTE")).definir(CodigoDaPessoa(pessoa));
    };
    q.depoisDeGravar = [&dados](db::ConjuntoDados&) { dados.ComitarConexao(); };
    q.depoisDeExcluir = [&dados](db::ConjuntoDados&) { dados.ComitarConexao(); };
}

void AbrirDetalheDaPessoa(db::ConsultaDados& q, const db::ConjuntoDados& pessoa)
{
    // Closed first so that the new parameter takes effect with a fresh read.
    q.fechar();
    q.param(QStringLiteral("CODIGO"), CodigoDaPessoa(pessoa));
    q.abrir();
}

TFalhaDaGravacao ConferirTamanhoEspecial(const db::ConjuntoDados& t)
{
    TFalhaDaGravacao f;
    const auto falta = [&f](const char* texto, const char* foco) {
        f.tipo = TFalhaDaGravacao::Aviso;
        f.titulo = QStringLiteral("Falta preencher");
        f.texto = QString::fromUtf8(texto);
        f.foco = QString::fromLatin1(foco);
        return f;
    };
    // The size is checked before the model and only the first gap is reported. Values made of
    // spaces count as missing; with both filled, f goes back as it was created.
    if (t.campo(QStringLiteral("TAMANHO")).comoTexto().trimmed().isEmpty())
        return falta("Escolha o tamanho.", "cbTamanho");
    if (t.campo(QStringLiteral("MODELO_PREF")).comoTexto().trimmed().isEmpty())
        return falta("Escolha o modelo.", "cbModelo");
    return f;
}

QString TextoDoCadastroIncompleto(const QString& oque)
{
    return QStringLiteral("Complete o cadastro da pessoa e grave (F5) antes de lançar ") + oque
           + QStringLiteral(
               ". O que você lança aqui fica preso ao cadastro, então o cadastro precisa existir primeiro.");
}

bool IncluirNoDetalhe(const db::ConjuntoDados& pessoa, const QString& oque, const TInclusaoNoDetalhe& passos)
{
    QString motivo;
    bool falhou = false;
    TFalhaDaGravacao falha;
    // A person who is not being edited skips the checks and goes straight to the insert.
    if (pessoa.editando()) {
        try {
            // The detail row is bound to a saved person, so the person passes the save's checks
            // before it is posted for it.
            falha = passos.conferir();
            // The operator has already answered a question here, so there is no log entry and no
            // second message.
            if (falha.tipo == TFalhaDaGravacao::Desistiu)
                return false;
            falhou = bool(falha);
            if (falhou)
                motivo = falha.texto;
            else
                passos.gravarPessoa();
        } catch (const std::exception& e) {
            // An exception becomes the reason shown to the operator. Resetting falha keeps an
            // earlier check's control from being focused for it.
            falhou = true;
            motivo = MensagemDaExcecao(e);
            falha = {};
        }
    }
    if (!falhou) {
        // Runs outside the try, so an error in the insert itself reaches the caller and is not
        // reported as an incomplete person.
        passos.incluir();
        return true;
    }
    LogErro(QStringLiteral("Pessoas"), QStringLiteral("novo ") + oque, motivo);
    TFalhaDaGravacao aviso;
    aviso.tipo = TFalhaDaGravacao::Aviso;
    aviso.titulo = QStringLiteral("Falta preencher");
    aviso.texto = TextoDoCadastroIncompleto(oque);
    aviso.foco = falha.foco;
    passos.mostrar(aviso, motivo);
    return false;
}

} // namespace kalvo
