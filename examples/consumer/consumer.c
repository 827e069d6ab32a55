/* Creates a class of the library by program id and reads an error back. */
#include <corvane.h>
#include <stdio.h>

int main(void) {
  corvane_handle plugin = 0;
  if (corvane_create("W7GLCtrl.clsCtrl", &plugin) != CORVANE_OK) return 1;
  corvane_status status = corvane_invoke(plugin, "NoSuchMember", CORVANE_METHOD, NULL, 0, NULL);
  corvane_error error;
  corvane_last_error(&error);
  corvane_release(plugin);
  printf("corvane %s: error %d\n", corvane_version(), (int)error.number);
  return status == CORVANE_E_CALL && error.number == 438 ? 0 : 1;
}
