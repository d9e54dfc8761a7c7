#include "platform/db/Conexao.h"

#include "platform/db/Firebird.h"

#include <ibase.h>

using namespace Firebird;

namespace kalvo::db {

QString ParametrosConexao::textoDeConexao() const
{
    if (servidor.trimmed().isEmpty())
        return banco;
    if (porta > 0)
        return QStringLiteral("%1/%2:%3").arg(servidor.trimmed()).arg(porta).arg(banco);
    return QStringLiteral("%1:%2").arg(servidor.trimmed(), banco);
}

struct Conexao::Impl {
    IAttachment* att = nullptr;
    ParametrosConexao p;
};

namespace {

IXpbBuilder* montarDpb(ThrowStatusWrapper* st, const ParametrosConexao& p, bool criando, int tamanhoPagina)
{
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    const QByteArray usuario = p.usuario.toUtf8();
    const QByteArray senha = p.senha.toUtf8();
    const QByteArray charset = p.charset.toUtf8();
    if (!usuario.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, usuario.constData());
    if (!senha.isEmpty())
        dpb->insertString(st, isc_dpb_password, senha.constData());
    dpb->insertString(st, isc_dpb_lc_ctype, charset.constData());
    if (p.tempoLimiteConexaoSeg > 0)
        dpb->insertInt(st, isc_dpb_connect_timeout, p.tempoLimiteConexaoSeg);
    if (criando) {
        dpb->insertString(st, isc_dpb_set_db_charset, charset.constData());
        dpb->insertInt(st, isc_dpb_page_size, tamanhoPagina);
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    }
    return dpb;
}

// Attaches to (or creates) the database the parameters describe.
IAttachment* anexar(const ParametrosConexao& p, bool criando, int tamanhoPagina)
{
    const QByteArray alvo = p.textoDeConexao().toUtf8();
    return fb::chamar([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = montarDpb(st, p, criando, tamanhoPagina);
        IProvider* prov = fb::mestre()->getDispatcher();
        IAttachment* a = nullptr;
        try {
            a = criando ? prov->createDatabase(st, alvo.constData(), dpb->getBufferLength(st), dpb->getBuffer(st))
                        : prov->attachDatabase(st, alvo.constData(), dpb->getBufferLength(st), dpb->getBuffer(st));
        } catch (...) {
            dpb->dispose();
            prov->release();
            throw;
        }
        dpb->dispose();
        prov->release();
        return a;
    });
}

} // namespace

Conexao::Conexao() : d(std::make_unique<Impl>()) {}

Conexao::~Conexao() { desconectar(); }

void Conexao::conectar(const ParametrosConexao& p)
{
    desconectar();
    d->att = anexar(p, false, 0);
    d->p = p;
}

void Conexao::criarBanco(const ParametrosConexao& p, int tamanhoPagina)
{
    desconectar();
    d->att = anexar(p, true, tamanhoPagina);
    d->p = p;
}

void Conexao::desconectar() noexcept
{
    if (!d->att)
        return;
    fb::Estado e;
    try {
        d->att->detach(&e.w);
    } catch (const FbException&) {
        d->att->release(); // a dead attachment is released on our side only
    }
    d->att = nullptr;
}

void Conexao::apagarBanco()
{
    if (!d->att)
        throw ErroUsoBanco(QStringLiteral("Não há banco conectado para apagar."));
    fb::chamar([&](ThrowStatusWrapper* st) { d->att->dropDatabase(st); });
    d->att = nullptr;
}

bool Conexao::conectado() const noexcept { return d->att != nullptr; }
const ParametrosConexao& Conexao::parametros() const noexcept { return d->p; }
IAttachment* Conexao::anexo() const noexcept { return d->att; }

Transacao::Transacao(Conexao& conexao, OpcoesTransacao opcoes) : conexao_(conexao), opcoes_(opcoes) {}

Transacao::~Transacao() { rollback(); }

void Transacao::iniciar()
{
    if (tr_)
        return;
    if (!conexao_.conectado())
        throw ErroUsoBanco(QStringLiteral("Transação sem conexão aberta com o banco."));
    tr_ = fb::chamar([&](ThrowStatusWrapper* st) {
        IXpbBuilder* tpb = fb::util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, isc_tpb_rec_version);
        tpb->insertTag(st, opcoes_.somenteLeitura ? isc_tpb_read : isc_tpb_write);
        if (opcoes_.espera) {
            tpb->insertTag(st, isc_tpb_wait);
            if (opcoes_.tempoEsperaSeg > 0)
                tpb->insertInt(st, isc_tpb_lock_timeout, opcoes_.tempoEsperaSeg);
        } else {
            tpb->insertTag(st, isc_tpb_nowait);
        }
        ITransaction* t = nullptr;
        try {
            t = conexao_.anexo()->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
        return t;
    });
}

void Transacao::commit()
{
    if (!tr_)
        return;
    fb::chamar([&](ThrowStatusWrapper* st) { tr_->commit(st); });
    tr_ = nullptr; // a successful commit releases the interface
}

void Transacao::rollback() noexcept
{
    if (!tr_)
        return;
    fb::Estado e;
    try {
        tr_->rollback(&e.w);
    } catch (const FbException&) {
        tr_->release();
    }
    tr_ = nullptr;
}

bool Transacao::ativa() const noexcept { return tr_ != nullptr; }
ITransaction* Transacao::handle() const noexcept { return tr_; }

} // namespace kalvo::db
