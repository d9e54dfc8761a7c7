/*
 * Brings the connection file published in the CONEXAO_LOJA row into the program folder and reports
 * the outcome. Each round compares the published identity with those of the two files in the
 * folder, then promotes, downloads or leaves things as they are. Downloaded bytes are opened and
 * their identity checked before they reach the disk. Acompanhar drives the rounds, keeps the state
 * between them, re-points the connection parameters after a promotion and writes the identities
 * held here to the SYNC_TERMINAL row.
 */
#include "data/connection/uConexaoCifrada.h"
#include "data/connection/uChaveConexao.h"
#include "data/connection/uDistribuicaoConexao.h"
#include "data/connection/uSessaoFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "log/uLogOperacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace kalvo {

namespace {

const QString kArea = QStringLiteral("Conexao");

QString naPasta(const QString& pasta, const char* nome) { return QDir(pasta).filePath(QString::fromLatin1(nome)); }

// Gives an identity just for a file that exists and opens with laOk; a missing, unreadable or
// unopenable one gives empty, which callers treat as not having the file.
QString idDoArquivo(const QString& arquivo)
{
    if (!QFileInfo::exists(arquivo))
        return {};
    try {
        TConfigConexao c;
        LerConfigDoArquivo(arquivo, c);
        return c.Leitura == laOk ? c.Id : QString();
    } catch (const std::exception&) {
        return {}; // a file that cannot be read holds no identity
    }
}

} // namespace

void IdsDaConexao(const QString& pasta, QString& vigente, QString& pendente)
{
    vigente = idDoArquivo(naPasta(pasta, "Conexao.dat"));
    pendente = idDoArquivo(naPasta(pasta, "Conexao.novo"));
}

bool BaixarConexaoPublicada(db::Conexao& conexao, const QString& identidade, QByteArray& bytes, QString& motivo)
{
    bytes.clear();
    {
        db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        // Filtering by IMPRESSAO ties the bytes to the identity the caller read in an earlier
        // transaction: if the row was republished in between, nothing comes back and the round
        // ends without writing.
        db::Consulta q(tr, QStringLiteral("select ARQUIVO from CONEXAO_LOJA where ID = 1 and IMPRESSAO = :I"));
        q.param(QStringLiteral("I"), identidade);
        q.executar();
        if (!q.vazia())
            bytes = q.campo(0).comoBytes();
        const bool achou = !q.vazia();
        tr.commit();
        if (!achou) {
            motivo = QStringLiteral("a conexao publicada mudou no meio da conferencia");
            return false;
        }
    }
    TConteudoConexao conteudo;
    QString impressao;
    QByteArray chave = ChaveDaConexao();
    const TLeituraArquivo l = LerConteudoConexao(chave, bytes, conteudo, impressao);
    // The content was opened just to check it, so the key and the password are wiped here, before
    // the branches, which covers success and both failures. On success bytes stays filled and the
    // caller wipes it after writing.
    ZerarBytes(chave);
    ZerarTexto(conteudo.Senha);
    if (l != laOk) {
        motivo = QStringLiteral("a conexao publicada nao abre com a chave deste programa (leitura %1, chave do arquivo %2, "
                                "deste programa %3)")
                     .arg(int(l))
                     .arg(impressao, ImpressaoDaChaveDoPrograma());
        ZerarBytes(bytes);
        bytes.clear();
        return false;
    }
    // The row and the file inside it can disagree; storing such a file would leave the folder with
    // an identity that never equals the published one, and each round would fetch it again.
    if (conteudo.Id != identidade) {
        motivo = QStringLiteral("o arquivo publicado nao e o que a linha diz (") + conteudo.Id + u')';
        ZerarBytes(bytes);
        bytes.clear();
        return false;
    }
    return true;
}

void SincronizarConexaoPublicada(db::Conexao& conexao, const QString& pasta, TDistribuicaoConexao& r)
{
    r = TDistribuicaoConexao();
    // The identities are read from the disk each round, so a restart or a file changed by another
    // program needs no extra handling.
    IdsDaConexao(pasta, r.Vigente, r.Pendente);
    QString identidade, situacao;
    {
        db::Transacao tr(conexao, db::OpcoesTransacao::Leitura());
        tr.iniciar();
        db::Consulta q(tr, QStringLiteral("select IMPRESSAO, SITUACAO from CONEXAO_LOJA where ID = 1"));
        q.executar();
        if (!q.vazia()) {
            identidade = q.campo(0).comoTexto().trimmed();
            situacao = q.campo(1).comoTexto().trimmed().toUpper();
        }
        tr.commit();
    }
    if (identidade.isEmpty())
        return;
    if (!TemChaveDaConexao()) {
        r.Evento = QStringLiteral("a loja publicou a conexao nova, e este programa foi compilado sem a chave: ele nao a recebe");
        return;
    }
    const QString dat = naPasta(pasta, "Conexao.dat");
    const QString novo = naPasta(pasta, "Conexao.novo");

    if (situacao == QLatin1String("V")) {
        // Already up to date: what remains is a leftover Conexao.novo, which also covers a removal
        // that failed in the round that wrote Conexao.dat.
        if (r.Vigente == identidade) {
            if (QFileInfo::exists(novo) && QFile::remove(novo)) {
                r.Pendente.clear();
                r.Evento = QStringLiteral("conexao preparada antiga apagada da pasta");
            }
            return;
        }
        // The file in force was already received while in "P", so a rename is enough and no
        // download is made.
        if (r.Pendente == identidade) {
            QString motivo;
            if (!PromoverConexaoNovo(pasta, &motivo)) {
                r.Evento = QStringLiteral("a conexao nova vale, e o Conexao.novo nao virou o Conexao.dat: ") + motivo;
                return;
            }
        } else {
            QByteArray bytes;
            QString motivo;
            if (!BaixarConexaoPublicada(conexao, identidade, bytes, motivo)) {
                r.Evento = motivo;
                return;
            }
            // Conexao.dat is written before the old Conexao.novo is removed, so a failure in
            // writing leaves the prepared file where it was.
            GravarArquivoAtomico(dat, bytes);
            ZerarBytes(bytes);
            if (QFileInfo::exists(novo))
                QFile::remove(novo);
        }
        r.Promoveu = true;
        // Read back from the disk, so NovaVigente describes what was really stored; its Leitura
        // tells the caller whether it can be used.
        LerConfigDoArquivo(dat, r.NovaVigente);
        r.Vigente = identidade;
        r.Pendente.clear();
        r.Evento = QStringLiteral("a conexao nova da loja passou a valer neste computador (") + identidade + u')';
        return;
    }

    // With A in force and B prepared, a published B changes nothing, while a published C replaces
    // B in Conexao.novo. Conexao.dat is not touched in this state.
    if (situacao == QLatin1String("P") && r.Vigente != identidade && r.Pendente != identidade) {
        QByteArray bytes;
        QString motivo;
        if (!BaixarConexaoPublicada(conexao, identidade, bytes, motivo)) {
            r.Evento = motivo;
            return;
        }
        GravarArquivoAtomico(novo, bytes);
        ZerarBytes(bytes);
        r.Pendente = identidade;
        r.Evento = QStringLiteral("conexao nova preparada recebida (") + identidade + QStringLiteral("): vale quando ")
            + QStringLiteral("a senha for trocada no servidor");
    }
}

void TAcompanhamentoConexaoLoja::Acompanhar(db::Conexao& conexao, const QString& pasta, quint64 tickMs,
                                            const TLinhaDoPainel& linha, QStringList* parametros)
{
    // rodou_ lets the first call through: with ultima_ still 0, a tick of 5000 would otherwise
    // look like a round made 5 seconds ago.
    if (rodou_ && tickMs - ultima_ < 30000)
        return;
    // A database without the table is asked again after 60 s: found absent at tick 100000, a call
    // at 130000 passes the test above but stops here, and one at 160000 checks again.
    if (presenca_ == tpAusente && tickMs - ausenteEm_ < 60000)
        return;
    rodou_ = true;
    // Set before the work, so a round that fails also waits 30 s before the next.
    ultima_ = tickMs;
    try {
        if (presenca_ != tpPresente) {
            if (!TemTabelaConexaoLoja(conexao)) {
                presenca_ = tpAusente;
                ausenteEm_ = tickMs;
                return;
            }
            presenca_ = tpPresente;
        }
        TDistribuicaoConexao r;
        SincronizarConexaoPublicada(conexao, pasta, r);
        if (!r.Evento.isEmpty() && r.Evento != evento_)
            LogInfo(kArea, QStringLiteral("conexao da loja"), r.Evento);
        // Stored even when empty, so an event that returns after a quiet round is logged again,
        // while one repeated round after round is logged once.
        evento_ = r.Evento;
        // Published first, because AcertarParametrosDaConexao follows the description in force.
        if (r.Promoveu && r.NovaVigente.Leitura == laOk) {
            PublicarConfigConexao(r.NovaVigente);
            AcertarParametrosDaConexao(parametros);
        }
        const QString texto = (r.Vigente.isEmpty() ? QStringLiteral("BANCO.INI") : r.Vigente) + u'|' + r.Pendente;
        if (texto != painel_) {
            db::Transacao tr(conexao, db::OpcoesTransacao::Gravacao());
            tr.iniciar();
            db::Consulta q(tr, QStringLiteral("update SYNC_TERMINAL set CONEXAO_VIGENTE = :V, CONEXAO_PENDENTE = :P "
                                              "where COMPUTADOR = :C and PROGRAMA = :G and SESSAO = :S and PID = :PID"));
            q.param(QStringLiteral("V"), r.Vigente.isEmpty() ? QStringLiteral("BANCO.INI") : r.Vigente);
            q.param(QStringLiteral("P"), r.Pendente.isEmpty() ? QVariant() : QVariant(r.Pendente));
            q.param(QStringLiteral("C"), linha.Computador);
            q.param(QStringLiteral("G"), linha.Programa);
            q.param(QStringLiteral("S"), linha.Sessao);
            q.param(QStringLiteral("PID"), linha.Pid);
            q.executar();
            const bool gravou = q.linhasAfetadas() > 0;
            tr.commit();
            // Remembered once a row was really updated; if this terminal has no row yet, the next
            // round tries again. An unchanged text skips the write.
            if (gravou)
                painel_ = texto;
        }
    } catch (const std::exception& e) {
        // The failure may come from a changed database, so the next round looks for the table
        // again before using it.
        presenca_ = tpConferir;
        const QString m = MensagemDe(e);
        if (m != erro_)
            LogAviso(kArea, QStringLiteral("conexao da loja"), m);
        erro_ = m;
    }
}

} // namespace kalvo
