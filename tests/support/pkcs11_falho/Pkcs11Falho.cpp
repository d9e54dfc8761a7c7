// A PKCS#11 module for the tests that forwards every call to another module (SoftHSM by
// default, KALVO_P11_ALVO to choose) and misbehaves as real tokens do: it locks the PIN after
// a number of wrong tries, reports the final-try and count-low flags, refuses raw RSA
// (CKM_RSA_X_509), or drops every session as a token pulled out and put back. The tests steer
// it through the functions exported below (or KALVO_P11_FALHAS="chave=valor,..." at load).

#include <p11-kit/pkcs11.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

CK_FUNCTION_LIST* alvo = nullptr;
CK_FUNCTION_LIST nossa{};
std::mutex trava;

std::atomic<long> bloquearApos{0}; // wrong PINs that lock the token; 0: never
std::atomic<long> flagsForcadas{0};
std::atomic<long> semX509{0};
std::atomic<long> falhas{0};       // wrong PINs in a row
std::atomic<long> logins{0};       // C_Login calls that reached the token
std::atomic<long> comPinNulo{0};   // of them, without a PIN (a PIN pad)

void Configurar(const std::string& chave, long valor);

void LerAmbiente()
{
    const char* texto = std::getenv("KALVO_P11_FALHAS");
    if (!texto)
        return;
    std::string s(texto);
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t fim = s.find(',', i);
        if (fim == std::string::npos)
            fim = s.size();
        const std::string par = s.substr(i, fim - i);
        const std::size_t igual = par.find('=');
        if (igual != std::string::npos)
            Configurar(par.substr(0, igual), std::strtol(par.c_str() + igual + 1, nullptr, 0));
        i = fim + 1;
    }
}

std::vector<CK_SLOT_ID> Vagas()
{
    CK_ULONG n = 0;
    if (alvo->C_GetSlotList(CK_TRUE, nullptr, &n) != CKR_OK)
        return {};
    std::vector<CK_SLOT_ID> v(n);
    if (alvo->C_GetSlotList(CK_TRUE, v.data(), &n) != CKR_OK)
        return {};
    v.resize(n);
    return v;
}

void Configurar(const std::string& chave, long valor)
{
    if (chave == "bloquearApos")
        bloquearApos = valor;
    else if (chave == "flags")
        flagsForcadas = valor;
    else if (chave == "semX509")
        semX509 = valor;
    else if (chave == "zerar") {
        falhas = 0;
        logins = 0;
        comPinNulo = 0;
    } else if (chave == "derrubar" && alvo) {
        // Pulled out and put back: every session of every token goes, and with them the login.
        for (CK_SLOT_ID s : Vagas())
            alvo->C_CloseAllSessions(s);
    }
}

bool Bloqueado() { return bloquearApos > 0 && falhas >= bloquearApos; }

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info)
{
    const CK_RV rv = alvo->C_GetTokenInfo(slot, info);
    if (rv != CKR_OK)
        return rv;
    info->flags |= CK_FLAGS(flagsForcadas.load());
    if (falhas > 0)
        info->flags |= CKF_USER_PIN_COUNT_LOW;
    if (bloquearApos > 0 && falhas == bloquearApos - 1)
        info->flags |= CKF_USER_PIN_FINAL_TRY;
    if (Bloqueado())
        info->flags = (info->flags & ~CK_FLAGS(CKF_USER_PIN_FINAL_TRY)) | CKF_USER_PIN_LOCKED;
    return rv;
}

CK_RV Login(CK_SESSION_HANDLE s, CK_USER_TYPE usuario, CK_UTF8CHAR_PTR pin, CK_ULONG n)
{
    if (usuario == CKU_USER) {
        if (Bloqueado())
            return CKR_PIN_LOCKED;
        ++logins;
        if (!pin)
            ++comPinNulo;
    }
    const CK_RV rv = alvo->C_Login(s, usuario, pin, n);
    if (usuario == CKU_USER) {
        if (rv == CKR_PIN_INCORRECT) {
            ++falhas;
            if (Bloqueado())
                return CKR_PIN_LOCKED;
        } else if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) {
            falhas = 0;
        }
    }
    return rv;
}

CK_RV GetMechanismList(CK_SLOT_ID slot, CK_MECHANISM_TYPE_PTR lista, CK_ULONG_PTR n)
{
    if (!semX509)
        return alvo->C_GetMechanismList(slot, lista, n);
    CK_ULONG total = 0;
    CK_RV rv = alvo->C_GetMechanismList(slot, nullptr, &total);
    if (rv != CKR_OK)
        return rv;
    std::vector<CK_MECHANISM_TYPE> todos(total);
    rv = alvo->C_GetMechanismList(slot, todos.data(), &total);
    if (rv != CKR_OK)
        return rv;
    todos.resize(total);
    std::vector<CK_MECHANISM_TYPE> r;
    for (CK_MECHANISM_TYPE m : todos)
        if (m != CKM_RSA_X_509)
            r.push_back(m);
    if (!lista) {
        *n = CK_ULONG(r.size());
        return CKR_OK;
    }
    if (*n < r.size()) {
        *n = CK_ULONG(r.size());
        return CKR_BUFFER_TOO_SMALL;
    }
    std::memcpy(lista, r.data(), r.size() * sizeof(CK_MECHANISM_TYPE));
    *n = CK_ULONG(r.size());
    return CKR_OK;
}

CK_RV GetMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE tipo, CK_MECHANISM_INFO_PTR info)
{
    if (semX509 && tipo == CKM_RSA_X_509)
        return CKR_MECHANISM_INVALID;
    return alvo->C_GetMechanismInfo(slot, tipo, info);
}

CK_RV SignInit(CK_SESSION_HANDLE s, CK_MECHANISM_PTR m, CK_OBJECT_HANDLE chave)
{
    if (semX509 && m && m->mechanism == CKM_RSA_X_509)
        return CKR_MECHANISM_INVALID;
    return alvo->C_SignInit(s, m, chave);
}

const char* Alvo()
{
    if (const char* a = std::getenv("KALVO_P11_ALVO"))
        return a;
    for (const char* c : {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
        if (access(c, R_OK) == 0)
            return c;
    return "libsofthsm2.so";
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR lista)
{
    std::lock_guard<std::mutex> l(trava);
    if (!alvo) {
        void* h = dlopen(Alvo(), RTLD_NOW | RTLD_LOCAL);
        auto obter = h ? reinterpret_cast<CK_C_GetFunctionList>(dlsym(h, "C_GetFunctionList")) : nullptr;
        if (!obter || obter(&alvo) != CKR_OK || !alvo)
            return CKR_GENERAL_ERROR;
        nossa = *alvo;
        nossa.C_GetTokenInfo = &GetTokenInfo;
        nossa.C_Login = &Login;
        nossa.C_GetMechanismList = &GetMechanismList;
        nossa.C_GetMechanismInfo = &GetMechanismInfo;
        nossa.C_SignInit = &SignInit;
        LerAmbiente();
    }
    *lista = &nossa;
    return CKR_OK;
}

// Steering: "bloquearApos", "flags" (CKF_ bits added to the token's), "semX509" (1 refuses
// raw RSA), "zerar" (the counters), "derrubar" (drops every session now).
__attribute__((visibility("default"))) void kvp11_configurar(const char* chave, long valor)
{
    Configurar(chave, valor);
}

// "falhas" (wrong PINs in a row), "logins" (user logins tried on the token), "semPin" (of
// them, without a PIN).
__attribute__((visibility("default"))) long kvp11_contador(const char* nome)
{
    const std::string n(nome);
    return n == "falhas" ? falhas.load() : n == "logins" ? logins.load() : n == "semPin" ? comPinNulo.load() : -1;
}

} // extern "C"
