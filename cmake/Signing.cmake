# Authenticode signatures of what goes on the disc, made by osslsigncode after each link.
#
# The publisher's certificate and key come in a PKCS#12 file, its password in a file of its own,
# named when the build folder is configured, by -D or by environment variables of the same names:
#   ASHKELD_SIGN_PKCS12         the PKCS#12 file (default: the test certificate in certs/)
#   ASHKELD_SIGN_PASSWORD_FILE  the file holding its password (default: the test one)
#   ASHKELD_SIGN_ROOT           the roots the disc checker and the tests accept, one PEM file
#                               (default: the test root with the test certificate, the system's
#                               roots with a publisher's certificate)
#   ASHKELD_SIGN_TIMESTAMP      an RFC 3161 timestamp server for a release build (default: none;
#                               a timestamp makes each build's signature differ)
#   ASHKELD_SIGN_NAME           the program's name in the signature (default: the game's)
#   ASHKELD_SIGN_URL            the publisher's address in the signature
set(ASHKELD_TEST_CERTIFICATES ${CMAKE_SOURCE_DIR}/certs)
function(signing_setting name default help)
    if(DEFINED ENV{${name}} AND NOT "$ENV{${name}}" STREQUAL "")
        set(default "$ENV{${name}}")
    endif()
    set(${name} "${default}" CACHE STRING "${help}")
endfunction()
signing_setting(ASHKELD_SIGN_PKCS12 ${ASHKELD_TEST_CERTIFICATES}/ashkeld-test-signing.p12
                "PKCS#12 file with the publisher's code-signing certificate and key")
signing_setting(ASHKELD_SIGN_PASSWORD_FILE ${ASHKELD_TEST_CERTIFICATES}/ashkeld-test-signing.pass
                "file holding the PKCS#12 file's password")
if(ASHKELD_SIGN_PKCS12 STREQUAL ${ASHKELD_TEST_CERTIFICATES}/ashkeld-test-signing.p12)
    set(default_root ${ASHKELD_TEST_CERTIFICATES}/ashkeld-test-root.pem)
else()
    set(default_root /etc/ssl/certs/ca-certificates.crt)
endif()
signing_setting(ASHKELD_SIGN_ROOT ${default_root} "PEM file with the roots a signature must lead to")
signing_setting(ASHKELD_SIGN_TIMESTAMP "" "RFC 3161 timestamp server (none by default)")
signing_setting(ASHKELD_SIGN_NAME "Talvorn: Ashkeld" "the program's name in the signature")
signing_setting(ASHKELD_SIGN_URL "https://www.brightmoor.example/" "the publisher's address in the signature")

find_program(OSSLSIGNCODE osslsigncode REQUIRED)

# Signs the target's file in place after every link.
function(sign_after_link target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E env OSSLSIGNCODE=${OSSLSIGNCODE}
                bash ${CMAKE_SOURCE_DIR}/scripts/sign.sh ${ASHKELD_SIGN_PKCS12} ${ASHKELD_SIGN_PASSWORD_FILE}
                "${ASHKELD_SIGN_NAME}" "${ASHKELD_SIGN_URL}" "${ASHKELD_SIGN_TIMESTAMP}" $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
