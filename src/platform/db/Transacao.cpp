/*
 * Runs one Firebird transaction at a time over a connection and nests levels inside it with
 * savepoints. Level 1 is the transaction itself, and each deeper level is a savepoint named after
 * its number. Level 0 with a live handle marks a transaction opened just for one command, which is
 * ended with that command when the options ask for it. Commands go through imediato, which reports
 * a failure to the connection before passing it on.
 */
#include "platform/db/Conexao.h"

#include "platform/db/Firebird.h"

#include <ibase.h>

using namespace Firebird;

namespace kalvo::db {

OpcoesTransacao OpcoesTransacao::Gravacao() { return {false, true, 5, true}; }
OpcoesTransacao OpcoesTransacao::Leitura() { return {true, false, 0, true}; }
OpcoesTransacao OpcoesTransacao::SemEspera() { return {false, false, 0, false}; }
OpcoesTransacao OpcoesTransacao::Conferencia()
{
    OpcoesTransacao o{true, true, 5, true};
    // Makes iniciarFisica ask for no_rec_version, so a read that meets another transaction's
    // uncommitted change waits for it instead of taking the older committed version.
    o.esperarPendentes = true;
    return o;
}

namespace {
QString nomeDoNivel(int nivel) { return QStringLiteral("KALVO_NIVEL_%1").arg(nivel); }
} // namespace

Transacao::Transacao(Conexao& conexao, OpcoesTransacao opcoes) : conexao_(conexao), opcoes_(opcoes)
{
    conexao_.registrar(this);
}

Transacao::~Transacao()
{
    rollback();
    conexao_.desregistrar(this);
}

void Transacao::iniciarFisica()
{
    auto comecar = [&](IAttachment* att) {
        return fb::chamar([&](ThrowStatusWrapper* st) {
            IXpbBuilder* tpb = fb::util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
            OpcoesTransacao o = opcoes_;
            // A wait set on the connection overrides the options for this start only, because o is
            // a copy.
            if (const int espera = conexao_.esperaPorPendentes(); espera > 0) {
                o.esperarPendentes = true;
                o.espera = true;
                o.tempoEsperaSeg = espera;
            }
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, o.esperarPendentes ? isc_tpb_no_rec_version : isc_tpb_rec_version);
            tpb->insertTag(st, o.somenteLeitura ? isc_tpb_read : isc_tpb_write);
            if (o.espera) {
                tpb->insertTag(st, isc_tpb_wait);
                if (o.tempoEsperaSeg > 0)
                    tpb->insertInt(st, isc_tpb_lock_timeout, o.tempoEsperaSeg);
            } else {
                tpb->insertTag(st, isc_tpb_nowait);
            }
            ITransaction* t = nullptr;
            // The builder is disposed on both paths; the transaction keeps no need of its buffer
            // once started.
            try {
                t = att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
            } catch (...) {
                tpb->dispose();
                throw;
            }
            tpb->dispose();
            return t;
        });
    };
    IAttachment* att = conexao_.anexoParaUso(); // reports a closed connection itself
    try {
        tr_ = comecar(att);
    } catch (ErroBanco& e) {
        // Nothing was done yet: after a reconnection the start is simply tried again.
        if (!conexao_.recuperarDe(e)) {
            conexao_.avisarErro(QStringLiteral("iniciar transacao"), e);
            throw;
        }
        // The attachment is asked for again because recovery may have replaced it. A second
        // failure is reported and thrown, with no third try.
        att = conexao_.anexoParaUso();
        try {
            tr_ = comecar(att);
        } catch (ErroBanco& x) {
            conexao_.recuperarDe(x);
            conexao_.avisarErro(QStringLiteral("iniciar transacao"), x);
            throw;
        }
    }
}

// Also adopts a transaction that a command opened: clearing sozinha_ stops encerrarComando from
// ending it, and level 0 becomes 1.
void Transacao::iniciar()
{
    if (!tr_)
        iniciarFisica();
    sozinha_ = false;
    if (nivel_ == 0)
        nivel_ = 1;
}

// Returns true only when this call opened the transaction; the caller hands that answer to
// encerrarComando, so a command inside a longer transaction does not end it.
bool Transacao::iniciarParaComando()
{
    if (tr_)
        return false;
    iniciarFisica();
    sozinha_ = true;
    nivel_ = 0;
    return true;
}

void Transacao::encerrarComando(bool iniciou, bool deuCerto)
{
    if (!iniciou || !sozinha_ || !opcoes_.encerrarSozinha || !tr_)
        return;
    if (deuCerto)
        commit();
    else
        rollback();
}

void Transacao::commit()
{
    if (!tr_)
        return;
    try {
        fb::chamar([&](ThrowStatusWrapper* st) { tr_->commit(st); });
    } catch (ErroBanco& e) {
        // A commit is never repeated: after a reconnection the caller decides what happened.
        conexao_.recuperarDe(e);
        // The handle and the level are not cleared here, so a transaction that survived the
        // failure can still be rolled back.
        conexao_.avisarErro(QStringLiteral("commit"), e);
        throw;
    }
    tr_ = nullptr; // a successful commit releases the interface
    nivel_ = 0;
    sozinha_ = false;
}

// Whatever the server answers, the object ends idle: when the rollback throws, the interface is
// released by hand and the error is dropped. The destructor relies on this not throwing.
void Transacao::rollback() noexcept
{
    if (!tr_)
        return;
    try {
        fb::Estado e;
        tr_->rollback(&e.w);
    } catch (...) {
        tr_->release();
    }
    tr_ = nullptr;
    nivel_ = 0;
    sozinha_ = false;
}

bool Transacao::ativa() const noexcept { return tr_ != nullptr; }
ITransaction* Transacao::handle() const noexcept { return tr_; }

void Transacao::soltar(bool anexoVivo) noexcept
{
    if (!tr_)
        return;
    if (anexoVivo) {
        rollback();
        return;
    }
    // With the attachment gone there is nobody to roll back with, so only the local interface is
    // released.
    tr_->release();
    tr_ = nullptr;
    nivel_ = 0;
    sozinha_ = false;
}

void Transacao::imediato(const QString& sql)
{
    const QByteArray texto = sql.toUtf8();
    conexao_.contarComando();
    try {
        fb::chamar([&](ThrowStatusWrapper* st) {
            conexao_.anexo()->execute(st, tr_, 0, texto.constData(), SQL_DIALECT_V6, nullptr, nullptr, nullptr,
                                      nullptr);
        });
    } catch (ErroBanco& e) {
        conexao_.recuperarDe(e);
        conexao_.avisarErro(sql, e);
        throw;
    }
}

void Transacao::executarImediato(const QString& sql)
{
    const bool iniciou = iniciarParaComando();
    try {
        imediato(sql);
    } catch (...) {
        // Rolls back only what this call opened; an outer transaction stays with its owner. The
        // rollback cannot throw, so the command's own error reaches the caller.
        if (tr_)
            encerrarComando(iniciou, false);
        throw;
    }
    encerrarComando(iniciou, true);
}

void Transacao::iniciarNivel()
{
    if (!tr_ || nivel_ == 0) {
        iniciar();
        return;
    }
    // The second nested call creates KALVO_NIVEL_2 and moves nivel_ from 1 to 2. The level rises
    // only after the command succeeds, so a failure leaves it matching the server.
    imediato(QStringLiteral("SAVEPOINT ") + nomeDoNivel(nivel_ + 1));
    ++nivel_;
}

void Transacao::confirmarNivel()
{
    if (nivel_ <= 1) {
        commit();
        return;
    }
    // ONLY releases this savepoint alone; its changes then belong to the level below.
    imediato(QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(nomeDoNivel(nivel_)));
    --nivel_;
}

void Transacao::desfazerNivel()
{
    if (nivel_ <= 1) {
        rollback();
        return;
    }
    const QString nome = nomeDoNivel(nivel_);
    // Rolling back to a savepoint undoes the work but keeps the savepoint, so it must be released
    // as well before the level drops.
    imediato(QStringLiteral("ROLLBACK TO SAVEPOINT ") + nome);
    imediato(QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(nome));
    --nivel_;
}

} // namespace kalvo::db
