/*
 * Asks a scale for its weight and turns the answer into kilograms or one of the status values.
 * LePeso does the exchange: it clears the port, sends ENQ, reads up to ETX, cuts out what follows
 * STX and leaves the meaning to PesoDaResposta. The model table gives the names and settles which
 * ordinals Ativar accepts, so LePeso need not look at the model again. The model is set before
 * Ativar, and the port through Device(). The last weight and its raw answer are stored as a pair,
 * then handed to OnLePeso.
 */
#include "printing/device/KvBAL.h"

#include "base/Excecoes.h"
#include "platform/os/ErroDeCanal.h"
#include "printing/device/KvDevice.h"

#include <iterator>

namespace kalvo {

namespace {
constexpr char ENQ = 0x05;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

enum TProtocolo { prNenhum, prEnqStx };

struct Modelo {
    const char* nome;
    // prNenhum keeps a model in the list with its name but makes Ativar refuse it.
    TProtocolo protocolo;
};

// In the order of TKvBALModelo.
const Modelo modelos[] = {
    {"Nenhum", prNenhum},
    {"Filizola", prEnqStx},
    {"Toledo", prEnqStx},
    {"Toledo 2090", prNenhum},
    {"Toledo 2180", prNenhum},
    {"Urano", prNenhum},
    {"LucasTec", prNenhum},
    {"Magna", prNenhum},
    {"Digitron", prNenhum},
    {"Magellan", prNenhum},
    {"Urano POP", prNenhum},
    {"Lider", prNenhum},
    {"Rinnert", prNenhum},
    {"Muller", prNenhum},
    {"Saturno", prNenhum},
    {"AFTS", prNenhum},
    {"Genérica", prNenhum},
    {"Libratek", prNenhum},
    {"Micheletti", prNenhum},
    {"Alfa", prNenhum},
    {"Toledo 9091/8530/8540", prNenhum},
    {"Weightech WT1000", prNenhum},
    {"Marel CG62XL", prNenhum},
    {"Weightech WT3000 ABS", prNenhum},
    {"Toledo 2090N", prNenhum},
    {"Toledo BCS21", prNenhum},
    {"Precision", prNenhum},
    {"Digitron UL", prNenhum},
    {"Libratek WT3000IR", prNenhum},
};

const Modelo* DoModelo(int modelo)
{
    // The ordinal is the index itself, so a row out of place would give a model another's name and
    // protocol. With 29 rows, -1 and 29 both give null, which callers read as an unknown model.
    return modelo >= 0 && modelo < int(std::size(modelos)) ? &modelos[modelo] : nullptr;
}

struct Codigo {
    const char* resposta;
    double peso;
};
const Codigo codigos[] = {
    {"IIIII", kPesoInstavel},
    {"NNNNN", kPesoNegativo},
    {"SSSSS", kPesoSobrecarga},
};
} // namespace

QString NomeDoModeloBalanca(int modelo)
{
    const Modelo* m = DoModelo(modelo);
    return m ? QString::fromUtf8(m->nome) : QString();
}

bool ModeloBalancaAtendido(int modelo)
{
    const Modelo* m = DoModelo(modelo);
    return m && m->protocolo != prNenhum;
}

double PesoDaResposta(const QByteArray& resposta)
{
    if (resposta.size() != 5)
        return kPesoIlegivel;
    for (const auto& c : codigos)
        if (resposta == c.resposta)
            return c.peso;
    // Checked by hand because toInt would also take a sign or leading blanks, as in "-0012".
    for (const char c : resposta)
        if (c < '0' || c > '9')
            return kPesoIlegivel;
    // "01250" is 1250 grams and gives 1.25.
    return resposta.toInt() / 1000.0;
}

struct TKvBAL::Dados {
    std::unique_ptr<TKvDevice> device = std::make_unique<TKvDevice>();
    int modelo = balNenhum;
    bool ativo = false;
    double ultimoPeso = 0;
    QString ultimaResposta;
};

TKvBAL::TKvBAL() : d(std::make_unique<Dados>()) {}

TKvBAL::~TKvBAL()
{
    Desativar();
}

int TKvBAL::Modelo() const
{
    return d->modelo;
}

void TKvBAL::SetModelo(int AModelo)
{
    if (AModelo == d->modelo)
        return;
    // Comes after the equality test, so setting the current model again is harmless while active.
    if (d->ativo)
        throw Exception(QStringLiteral("Não é possível mudar o Modelo com a Balança Ativa"));
    d->modelo = AModelo;
}

QString TKvBAL::ModeloStr() const
{
    return NomeDoModeloBalanca(d->modelo);
}

TKvDevice& TKvBAL::Device() const
{
    return *d->device;
}

bool TKvBAL::Ativo() const
{
    return d->ativo;
}

void TKvBAL::Ativar()
{
    if (d->ativo)
        return;
    if (d->modelo == balNenhum)
        throw Exception(QStringLiteral("Modelo da balança não configurado."));
    if (!ModeloBalancaAtendido(d->modelo)) {
        const QString nome = ModeloStr();
        throw Exception(QStringLiteral("Modelo de balança não atendido: %1 (%2).")
                            .arg(nome.isEmpty() ? QStringLiteral("desconhecido") : nome)
                            .arg(d->modelo));
    }
    d->device->Ativar();
    // Set only once the port has opened; if that throws, the scale stays inactive and Ativar can
    // be tried again.
    d->ativo = true;
}

void TKvBAL::Desativar()
{
    if (!d->ativo)
        return;
    d->ativo = false;
    d->device->Desativar();
}

double TKvBAL::LePeso(int ATimeOutMilissegundos)
{
    if (!d->ativo)
        throw Exception(QStringLiteral("A balança não está ativa."));
    if (ATimeOutMilissegundos < 1)
        ATimeOutMilissegundos = d->device->TimeOutMilissegundos();
    QByteArray resposta;
    // The time-out's value from the start, so the catch below has nothing to set.
    double peso = kPesoTempoEsgotado;
    d->device->Limpar(); // an answer to an earlier question must not pass for this one
    d->device->EnviaByte(quint8(ENQ));
    try {
        const QByteArray quadro = d->device->LeString(ATimeOutMilissegundos, 0, QByteArray(1, ETX));
        // The last STX counts: anything before it, such as the rest of a broken answer, is
        // dropped. Without an STX the text is kept as the raw answer but the reading is
        // unreadable.
        const qsizetype inicio = quadro.lastIndexOf(STX);
        resposta = inicio >= 0 ? quadro.mid(inicio + 1) : quadro;
        peso = inicio >= 0 ? PesoDaResposta(resposta) : kPesoIlegivel;
    } catch (const os::ErroDeCanal& e) {
        // Other port failures leave here, before the last reading is replaced or OnLePeso is
        // called.
        if (!e.tempoEsgotado())
            throw;
    }
    // Stored before the callback, so UltimoPesoLido and UltimaResposta already agree with what it
    // receives.
    d->ultimoPeso = peso;
    d->ultimaResposta = QString::fromLatin1(resposta);
    if (OnLePeso)
        OnLePeso(peso, d->ultimaResposta);
    return peso;
}

double TKvBAL::UltimoPesoLido() const
{
    return d->ultimoPeso;
}

QString TKvBAL::UltimaResposta() const
{
    return d->ultimaResposta;
}

} // namespace kalvo
